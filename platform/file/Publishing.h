#pragma once
// For whom files are published. A program that puts files that a document names into an output
// that others read (the export archive takes the files that a project names) publishes them on
// behalf of the document's owner: what it takes is only what that owner may read, so that a
// program run by root on another user's document never hands that user a file of root's. The
// owner may read a file when the permission bits and the access ACL let them read it and search
// every folder that it lies in (their own groups counted, as the kernel counts them).
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::file {

// Files are published from now on for the user `owner` (the owner of the document that names
// them). This user and root change nothing: neither may read less than this user.
void SetPublishedFor(uid_t owner);
// Files are published for this user again.
void ClearPublishedFor();

// Whether the user set with SetPublishedFor may read the file open as `file` (`status` its
// status) and search every folder above it, starting from `folder` (the held folder the file
// lies in). True when files are published for this user.
bool PublishedForMayRead(int folder, int file, const struct stat& status);

} // namespace platform::file
