// A seam for tests of the polygon routines' memory handling.  Every allocation of the routines
// (PolyCalloc, and PolyRealloc with a size above 0) is counted; the hook can make one of them
// fail, and the number of blocks still allocated shows leaks.
#pragma once

// From now on the k-th allocation fails (k >= 1); 0 makes none fail.  Restarts the count.
void PolyFailAllocation(long k);
// Allocations attempted since the last PolyFailAllocation.
long PolyAllocationCount();
// Blocks allocated and not yet freed.
long PolyLiveBlocks();
