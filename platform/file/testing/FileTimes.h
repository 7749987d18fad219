#pragma once
// For tests: the times of files, as the kernel stamps them. Change and modification times come
// from a clock that may stand still for some milliseconds, so a test that must see a change in
// them first lets that clock pass the time a file shows.
#include <ctime>
#include <filesystem>

namespace platform::file::testing {

// Waits until a file changed now gets another change time than `file` shows: a probe beside it
// is touched until its change time differs.
void LetTheClockPass(const std::filesystem::path& file);

// The modification time of a file, to be set back after a change.
timespec ModificationTime(const std::filesystem::path& file);
void SetModificationTime(const std::filesystem::path& file, const timespec& modified);

} // namespace platform::file::testing
