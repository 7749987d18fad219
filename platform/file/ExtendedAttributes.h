#pragma once
// The extended attributes that a file's copy keeps: its access ACL (system.posix_acl_access) and
// its user and trusted attributes. Others (security labels, capabilities, and the marker of an
// in-place write, Journal.h) belong to the file that was made, not to its contents.

namespace platform::file {

// Copies the kept attributes of the open file `from` to the open file `to`: 0, or the errno of
// the first that could not be read or set. A file system without extended attributes has none.
int CopyExtendedAttributes(int from, int to);

} // namespace platform::file
