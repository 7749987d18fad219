// File handles, typed I/O, locks, and the folder operations of the fio_ family.
#include "ksclb/ksclb.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace ksclb::test;

namespace {

// Sets TMPDIR for the life of a test.
class TmpDirScope {
public:
    // The environment belongs to the whole process, so each call that should see the folder has to
    // run while this object lives. The last argument of setenv, 1, makes it replace a value that
    // is already set.
    explicit TmpDirScope(const std::string& path) { ::setenv("TMPDIR", path.c_str(), 1); }
    ~TmpDirScope() { ::unsetenv("TMPDIR"); }
    // A copy would unset TMPDIR in its own destructor while the first object still relies on it.
    TmpDirScope(const TmpDirScope&) = delete;
    TmpDirScope& operator=(const TmpDirScope&) = delete;
};

// Builds the expected content from numbers, so that zero bytes can stand in it: a plain string
// literal turned into a std::string would end at its first zero.
std::string Bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values)
        text += static_cast<char>(v);
    return text;
}

} // namespace

TEST(FioHandle, OpenNeedsExactlyOneKind)
{
    TempDir dir;
    // The kinds are 1, 2 and 4, while 8, 16 and 32 only modify one. So 0, 8 and 16 | 32 name no
    // kind at all, and 1 | 2 and 2 | 4 name two.
    for (int flags : {0, 1 | 2, 2 | 4, 8, 16 | 32}) {
        EXPECT_EQ(fio_open(dir.Path().c_str(), "f.bin", flags), nullptr) << flags;
    }
    EXPECT_EQ(fio_open(dir.Path().c_str(), "missing", 1), nullptr);
    // Null handles get an answer from each call: closing one counts as success, it has no name,
    // and it is not locked. Locking one gives -4, which keeps it apart from the -1 for a lock that
    // another handle holds.
    EXPECT_EQ(fio_close(nullptr), 0);
    EXPECT_EQ(fio_filename(nullptr), nullptr);
    EXPECT_EQ(fio_putlong(nullptr, 1), -1);
    EXPECT_EQ(fio_getchar(nullptr, nullptr), -1);
    EXPECT_EQ(fio_lock(nullptr), -4);
    EXPECT_EQ(fio_unlock(nullptr), -1);
    EXPECT_EQ(fio_islock(nullptr), 0);
}

TEST(FioHandle, OnlyRegularFilesAreOpenedForReading)
{
    TempDir dir;
    for (const std::string& path : NoRegularFiles(dir)) {
        const char* file = path.c_str();
        const bool regular = path == dir.File("huge.ini"); // a handle reads it piece by piece
        // The memory limit makes a handle that loads the whole file at opening fail on the huge
        // one. The result is a bit mask of what went wrong, with 0 for nothing.
        const int failures = RunWithMemoryLimit([file, regular] {
            int failed = 0;
            for (int flags : {1, 1 | 8, 1 | 32}) {
                FIO_HANDLE h = fio_open(nullptr, file, flags);
                // A wrong outcome adds its own flags to the mask: 1, 9 or 33 for the three ways of
                // opening, and 64 for the lock query below. A result of 64 alone therefore means
                // that each opening behaved as expected.
                failed |= (h != nullptr) != regular ? flags : 0;
                fio_close(h);
            }
            failed |= fio_fileislock(nullptr, file) != 0 ? 64 : 0;
            return failed;
        });
        EXPECT_EQ(failures, 0) << path;
    }
}

TEST(FioHandle, HeaderWrittenAndReadBack)
{
    TempDir dir;
    FIO_HANDLE out = fio_open(dir.Path().c_str(), "h.bin", 2 | 32);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(fio_filename(out), dir.File("h.bin").c_str());
    // The order of the values matters: the file holds no type marks, so the reading half below has
    // to ask for the same types in the same sequence.
    EXPECT_EQ(fio_putlong(out, 258), 0);
    EXPECT_EQ(fio_putdouble(out, 1.5), 0);
    EXPECT_EQ(fio_putshort(out, -2), 0);
    EXPECT_EQ(fio_putfloat(out, 0.25f), 0);
    EXPECT_EQ(fio_putlong(out, 1L << 40), -1); // beyond 32 bits
    EXPECT_EQ(fio_close(out), 0);

    const std::string content = dir.Read("h.bin");
    // A header of 16 bytes, then long, double, short and float: 34 bytes in all. A long takes 4
    // bytes in the file, whatever its size in memory, and the refused 1L << 40 has added nothing.
    ASSERT_EQ(content.size(), 16u + 4 + 8 + 2 + 4);
    EXPECT_EQ(content.substr(0, 16), "1.1  @ksINTEL   ");
    // 258 is 1 * 256 + 2, and the low byte comes first.
    EXPECT_EQ(content.substr(16, 4), Bytes({2, 1, 0, 0}));

    // With 32 the header is checked and passed over, so the first read already gets the long.
    FIO_HANDLE in = fio_open(dir.Path().c_str(), "h.bin", 1 | 32);
    ASSERT_NE(in, nullptr);
    long l = 0;
    double d = 0;
    short s = 0;
    float f = 0;
    EXPECT_EQ(fio_getlong(in, &l), 0);
    EXPECT_EQ(fio_getdouble(in, &d), 0);
    EXPECT_EQ(fio_getshort(in, &s), 0);
    EXPECT_EQ(fio_getfloat(in, &f), 0);
    EXPECT_EQ(l, 258);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(fio_getlong(in, &l), -1); // end of file
    fio_close(in);
}

TEST(FioHandle, ByteOrderOfTheHeader)
{
    TempDir dir;
    // The header is again 16 characters. After it come 258 with the high byte first and two bytes
    // for a short, 22 bytes in all.
    dir.Write("moto.bin", "1.1  @ksMOTOROLA" + Bytes({0, 0, 1, 2, 0, 1}));
    // No header here: 258 with the low byte first, then two more bytes.
    dir.Write("plain.bin", Bytes({2, 1, 0, 0, 5, 0}));

    // 8 adds writing to a handle that is opened for reading, which the fio_putlong below needs.
    FIO_HANDLE moto = fio_open(dir.Path().c_str(), "moto.bin", 1 | 8 | 32);
    ASSERT_NE(moto, nullptr);
    long l = 0;
    short s = 0;
    EXPECT_EQ(fio_getlong(moto, &l), 0);
    EXPECT_EQ(l, 258);
    EXPECT_EQ(fio_getshort(moto, &s), -1); // refused for big-endian data
    // A long written to the big-endian file is written big-endian too.
    EXPECT_EQ(fio_seek(moto, 0, 2), 0);
    EXPECT_EQ(fio_putlong(moto, 513), 0);
    fio_close(moto);
    // Offset 22 is the old end of the file: 16 for the header, 4 for the long, 2 for the short.
    // 513 is 2 * 256 + 1, so the high byte first gives 0, 0, 2, 1.
    EXPECT_EQ(dir.Read("moto.bin").substr(22), Bytes({0, 0, 2, 1}));

    // Asking for a header does not make one compulsory: without it the file still opens, and its
    // first bytes count as data.
    FIO_HANDLE plain = fio_open(dir.Path().c_str(), "plain.bin", 1 | 32);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(fio_tell(plain), 0); // read from the first byte
    EXPECT_EQ(fio_getlong(plain, &l), 0);
    EXPECT_EQ(l, 258);
    // Two bytes are left after the long, so this -1 is a refusal and not the end of the file.
    EXPECT_EQ(fio_getshort(plain, &s), -1);
    EXPECT_EQ(fio_length(plain), 6);
    fio_close(plain);

    // Typed numbers are refused on a text handle.
    FIO_HANDLE text = fio_open(dir.Path().c_str(), "plain.bin", 1 | 16);
    ASSERT_NE(text, nullptr);
    // The same bytes gave 258 on the binary handle above, so only the text flag, 16, can be the
    // reason for the failure.
    EXPECT_EQ(fio_getlong(text, &l), -1);
    fio_close(text);
}

TEST(FioHandle, StringsAndCharacters)
{
    TempDir dir;
    FIO_HANDLE out = fio_open(dir.Path().c_str(), "s.txt", 2);
    ASSERT_NE(out, nullptr);
    // The number is the width of the field: 5 pads "ab" with three blanks, 1 cuts it to "a", and 0
    // writes the string as it is.
    EXPECT_EQ(fio_putstring(out, "ab", 5), 0);
    EXPECT_EQ(fio_putstring(out, "ab", 1), 0);
    EXPECT_EQ(fio_putstring(out, "cd", 0), 0);
    EXPECT_EQ(fio_putchar(out, '\n'), 0);
    fio_fwrite("x;y\r\nlast", 1, 9, out);
    fio_close(out);
    EXPECT_EQ(dir.Read("s.txt"), "ab   acd\nx;y\r\nlast");

    FIO_HANDLE in = fio_open(dir.Path().c_str(), "s.txt", 1 | 16);
    ASSERT_NE(in, nullptr);
    char buffer[32];
    // Reads at most 3 characters, and the next call goes on within the same line. That call stops
    // at the line end, which it takes from the file but does not store: the read after it starts
    // at "x".
    EXPECT_EQ(fio_getstring(in, 3, buffer), 0);
    EXPECT_STREQ(buffer, "ab ");
    EXPECT_EQ(fio_getstring(in, 30, buffer), 0);
    EXPECT_STREQ(buffer, "  acd");
    // Unlike the line end in fio_getstring, the delimiter is kept in the result.
    EXPECT_EQ(fio_getstringdel(in, 30, ";", buffer), 0);
    EXPECT_STREQ(buffer, "x;");
    EXPECT_EQ(fio_getchar(in, nullptr), 'y');
    EXPECT_EQ(fio_getchar(in, nullptr), '\n'); // CR LF reads as LF on a text handle
    // The last line has no line end and still counts as a line. Only the call after it, with
    // nothing left to read, reports -1.
    EXPECT_EQ(fio_getstring(in, 30, buffer), 0);
    EXPECT_STREQ(buffer, "last");
    EXPECT_EQ(fio_getstring(in, 30, buffer), -1);
    char c = 'z';
    EXPECT_EQ(fio_getchar(in, &c), -1);
    fio_close(in);
}

TEST(FioHandle, LockSeenFromAnotherHandle)
{
    TempDir dir;
    dir.Write("l.bin", "locked content");
    // Both handles belong to this one process. The lock has to be tied to the handle: one owned by
    // the process, as classic POSIX record locks are, would not show up between the two.
    FIO_HANDLE first = fio_open(dir.Path().c_str(), "l.bin", 1 | 8);
    FIO_HANDLE second = fio_open(dir.Path().c_str(), "l.bin", 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(fio_islock(second), 0);
    // Moves off the start, so that a lock which seeks and does not return would be noticed by the
    // fio_tell below.
    EXPECT_EQ(fio_seek(first, 3, 0), 0);
    EXPECT_EQ(fio_lock(first), 0);
    EXPECT_EQ(fio_tell(first), 3); // the position is kept
    EXPECT_EQ(fio_islock(second), 1);
    EXPECT_EQ(fio_islock(first), 0); // its own lock does not count
    EXPECT_EQ(fio_lock(second), -1);
    // The query by name sees the lock too, without a handle of the caller's own. A missing file
    // counts as not locked, not as an error.
    EXPECT_EQ(fio_fileislock(dir.Path().c_str(), "l.bin"), 1);
    EXPECT_EQ(fio_unlock(first), 0);
    EXPECT_EQ(fio_islock(second), 0);
    EXPECT_EQ(fio_fileislock(dir.Path().c_str(), "l.bin"), 0);
    EXPECT_EQ(fio_fileislock(dir.Path().c_str(), "missing"), 0);
    fio_close(first);
    fio_close(second);
}

TEST(FioPaths, SmallPathFunctions)
{
    // The result is the index of the last dot itself, not of the letter after it. A dot that
    // starts the name makes no extension.
    EXPECT_EQ(fio_get_extention_pos("a.b.c"), 3);
    EXPECT_EQ(fio_get_extention_pos(".profile"), -1);
    EXPECT_EQ(fio_get_extention_pos("abc"), -1);
    EXPECT_EQ(fio_get_extention_pos(nullptr), -1);

    char out[260];
    // The ".." is resolved in the text and takes "b" away. A relative folder, as in the next call,
    // is put behind the current one.
    ASSERT_NE(fio_make_fullpath(out, nullptr, "/a/b/../c", "d.txt"), nullptr);
    EXPECT_STREQ(out, "/a/c/d.txt");
    char cwd[260];
    ASSERT_NE(fio_getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_NE(fio_make_fullpath(out, nullptr, "rel", "x"), nullptr);
    EXPECT_EQ(std::string(out), std::string(cwd) + "/rel/x");

    // No drives on Linux.
    char host[8] = "x";
    EXPECT_EQ(fio_gethostname(host, sizeof host), -1);
    // Blank or null means "no drive" and succeeds, while naming a drive fails.
    EXPECT_EQ(fio_sethostname("  "), 0);
    EXPECT_EQ(fio_sethostname(nullptr), 0);
    EXPECT_EQ(fio_sethostname("c"), -1);
    EXPECT_EQ(fio_host_exist("C"), 0);
    char here[260];
    // The drive letter makes no difference: the answer is the current folder of the process.
    EXPECT_STREQ(fio_get_host_cwd("D", here, sizeof here), cwd);
    EXPECT_EQ(fio_chdir(""), 0);
}

TEST(FioPaths, RenameAndMoveNeverReplace)
{
    TempDir dir;
    const char* d = dir.Path().c_str();
    dir.Write("a", "A");
    dir.Write("b", "B");
    EXPECT_EQ(fio_rename(d, "a", "b"), -1);
    EXPECT_EQ(dir.Read("b"), "B");
    EXPECT_EQ(fio_rename_ex(d, "a", "b"), -1);
    EXPECT_EQ(fio_rename(d, "a", "c"), 0);
    EXPECT_EQ(dir.Read("c"), "A");
    EXPECT_EQ(fio_rename(d, "c", ""), -1);
    // fio_move reports failure with a positive number, where fio_rename gives -1, so a caller
    // should compare with 0 and not with -1.
    EXPECT_NE(fio_move(d, "c", d, "b"), 0);
    EXPECT_EQ(dir.Read("b"), "B");
    dir.MakeDir("sub");
    // A null new name keeps the old one in the target folder.
    EXPECT_EQ(fio_move(d, "c", dir.File("sub").c_str(), nullptr), 0);
    EXPECT_EQ(dir.Read("sub/c"), "A");
    EXPECT_GT(fio_move(d, "missing", d, "x"), 0);
}

TEST(FioPaths, FoldersAndRecursiveDeletion)
{
    TempDir dir;
    TempDir outside;
    const std::string target = outside.Write("keep.txt", "kept");
    const std::string tree = dir.MakeDir("tree/sub/deeper");
    dir.Write("tree/a.txt", "a");
    dir.Write("tree/sub/b.txt", "b");
    // The link inside the tree leads to a folder outside it. A deletion that followed links would
    // take keep.txt with it.
    ASSERT_EQ(::symlink(outside.Path().c_str(), dir.File("tree/sub/link").c_str()), 0);

    EXPECT_EQ(fio_mkdir(dir.File("tree").c_str()), -1);
    EXPECT_EQ(fio_rmdir(dir.File("tree").c_str()), -1); // not empty
    EXPECT_EQ(fio_rmdir_ex(dir.File("tree").c_str()), 0);
    EXPECT_FALSE(FileExists(dir.File("tree")));
    EXPECT_EQ(ReadFile(target), "kept"); // the link went, its target stayed
    // A folder that is already gone is a failure, not a silent success.
    EXPECT_EQ(fio_rmdir_ex(dir.File("tree").c_str()), -1);
    EXPECT_EQ(fio_mkdir(dir.File("new").c_str()), 0);
    EXPECT_EQ(fio_rmdir(dir.File("new").c_str()), 0);
}

TEST(FioPaths, ListDir)
{
    TempDir dir;
    dir.Write("a.txt", "12345");
    dir.Write("b.dat", "");
    dir.Write(".hidden", "x");
    dir.MakeDir("folder");
    ::chmod(dir.File("b.dat").c_str(), 0444);

    FIO_DIRENTRY* list = nullptr;
    int count = -1;
    // The four are a.txt, b.dat, .hidden and folder: hidden names and names without a dot are
    // matched, while "." and ".." are left out.
    ASSERT_EQ(fio_listdir(dir.Path().c_str(), "*.*", 0, &list, &count), 0);
    EXPECT_EQ(count, 4); // "*.*" is every name
    std::map<std::string, FIO_DIRENTRY> byName;
    for (int i = 0; i < count; ++i)
        byName[list[i].name] = list[i];
    // The caller releases the list. The entries were copied into the map first, since they cannot
    // be read after this call, which also sets the pointer to null.
    heap_smart_free(reinterpret_cast<void**>(&list));
    EXPECT_EQ(list, nullptr);
    // In the flags 1 is a file, 2 a folder and 8 an entry that may not be written. The third
    // argument of fio_listdir uses the same 1 and 2 to choose what is listed, with 0 for
    // everything.
    EXPECT_EQ(byName["a.txt"].flags, 1u);
    EXPECT_EQ(byName["a.txt"].size, 5u);
    EXPECT_GT(byName["a.txt"].time, 0u);
    EXPECT_EQ(byName["b.dat"].flags, 1u | 8u);
    EXPECT_EQ(byName["folder"].flags & 2u, 2u);

    ASSERT_EQ(fio_listdir(dir.Path().c_str(), nullptr, 2, &list, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(list[0].name, "folder");
    heap_smart_free(reinterpret_cast<void**>(&list));
    ASSERT_EQ(fio_listdir(dir.Path().c_str(), "*.txt", 1, &list, &count), 0);
    EXPECT_EQ(count, 1);
    heap_smart_free(reinterpret_cast<void**>(&list));
    // No name matches the pattern, and that is -1. It differs from the cases below, where a name
    // matches but the mask drops it, which gives 0.
    EXPECT_EQ(fio_listdir(dir.Path().c_str(), "*.none", 0, &list, &count), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fio_listdir(dir.File("missing").c_str(), nullptr, 0, &list, &count), -1);

    // The pattern matches, the mask keeps nothing: no failure, and nothing listed.
    TempDir onlyFolder;
    onlyFolder.MakeDir("sub");
    count = -1;
    EXPECT_EQ(fio_listdir(onlyFolder.Path().c_str(), "*.*", 1, &list, &count), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fio_listdir(dir.Path().c_str(), "*.txt", 2, &list, &count), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(FioPaths, CopyDirectoryAndGroupOperations)
{
    TempDir dir;
    dir.Write("src/a.txt", "a");
    dir.Write("src/sub/b.txt", "b");
    dir.MakeDir("dst");
    EXPECT_EQ(fio_CopyDirectory(dir.File("dst").c_str(), dir.File("src").c_str()), 1);
    EXPECT_EQ(dir.Read("dst/a.txt"), "a");
    EXPECT_EQ(dir.Read("dst/sub/b.txt"), "b");
    // The sub-folder exists now: the copy merges into it.
    dir.Write("src/sub/c.txt", "c");
    EXPECT_EQ(fio_CopyDirectory(dir.File("dst").c_str(), dir.File("src").c_str()), 1);
    EXPECT_EQ(dir.Read("dst/sub/c.txt"), "c");
    ASSERT_EQ(::unlink(dir.File("src/sub/c.txt").c_str()), 0);

    // A file that cannot be copied (a pipe) makes the result 0.
    dir.MakeDir("dst2");
    ASSERT_EQ(::mkfifo(dir.File("src/pipe").c_str(), 0600), 0);
    EXPECT_EQ(fio_CopyDirectory(dir.File("dst2").c_str(), dir.File("src").c_str()), 0);
    // The failure does not undo the rest: files that could be copied are in the target.
    EXPECT_EQ(dir.Read("dst2/a.txt"), "a");
    ::unlink(dir.File("src/pipe").c_str());

    // Both lists end with a null pointer, and an entry of the second is the new name for the entry
    // at the same place in the first.
    const char* names[] = {"a.txt", "sub", nullptr};
    const char* renamed[] = {"a2.txt", "sub2", nullptr};
    const std::string src = dir.File("src"), grp = dir.MakeDir("grp");
    // The fifth argument chooses the work: 0 copies, 1 moves, 2 deletes. The sixth, when 1, limits
    // it to files. The result is 0 for success and 2 for failure.
    EXPECT_EQ(fio_group_operation(src.c_str(), names, grp.c_str(), nullptr, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(dir.Read("grp/sub/b.txt"), "b");
    EXPECT_EQ(fio_group_operation(src.c_str(), names, grp.c_str(), renamed, 1, 0, "t", nullptr), 0);
    EXPECT_EQ(dir.Read("grp/a2.txt"), "a");
    EXPECT_FALSE(FileExists(dir.File("src/a.txt")));
    EXPECT_EQ(fio_group_operation(grp.c_str(), renamed, nullptr, nullptr, 2, 1, nullptr, nullptr), 0);
    EXPECT_FALSE(FileExists(dir.File("grp/a2.txt")));
    EXPECT_TRUE(FileExists(dir.File("grp/sub2"))); // files only
    // a2.txt went in the call before, so its absence makes the result 2. The work still goes on to
    // the next name, and sub2 is deleted.
    EXPECT_EQ(fio_group_operation(grp.c_str(), renamed, nullptr, nullptr, 2, 0, nullptr, nullptr), 2);
    EXPECT_FALSE(FileExists(dir.File("grp/sub2")));
    EXPECT_EQ(fio_group_operation(src.c_str(), names, grp.c_str(), nullptr, 3, 0, nullptr, nullptr), 2);
    EXPECT_EQ(fio_group_operation(src.c_str(), nullptr, grp.c_str(), nullptr, 0, 0, nullptr, nullptr), 2);
}

TEST(FioPaths, FolderInfo)
{
    TempDir dir;
    dir.Write("a", "12345");
    dir.Write("sub/b", "123");
    dir.Write("sub/deeper/c", "1");
    unsigned long long bytes = 0;
    long folders = 0, files = 0, total = 0;
    // The walk goes into sub-folders: 5 + 3 + 1 bytes, the folders sub and sub/deeper, and three
    // files. The total is folders plus files, without the starting folder itself.
    EXPECT_EQ(fio_GetFolderInfo(dir.Path().c_str(), 1, &bytes, &folders, &files, &total), 1);
    EXPECT_EQ(bytes, 9u);
    EXPECT_EQ(folders, 2);
    EXPECT_EQ(files, 3);
    EXPECT_EQ(total, 5);
    // Without the sub-folders only "a" counts, with its 5 bytes.
    EXPECT_EQ(fio_GetFolderSize(dir.Path().c_str(), 0), 5.0);
    // Counts the top level only: the file "a" and the folder "sub".
    EXPECT_EQ(fio_GetFolderItemsCount(dir.Path().c_str(), &folders, &files), 2);
    // bytes still holds 9 from the first call, so the 0 below shows that a failure clears the
    // result. Counters that are not wanted may be null.
    EXPECT_EQ(fio_GetFolderInfo(dir.File("missing").c_str(), 1, &bytes, nullptr, nullptr, &total), 0);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(fio_GetFolderSize(dir.File("missing").c_str(), 1), 0.0);

    EXPECT_EQ(fio_GetDriveType(nullptr), 0);
    EXPECT_EQ(fio_GetDriveType(dir.File("missing").c_str()), 1);
    // The exact type depends on the file system that holds the temporary folder, so only the lower
    // bound is checked.
    EXPECT_GE(fio_GetDriveType(dir.Path().c_str()), 2);
    EXPECT_GT(fio_getdiskfree(dir.Path().c_str()), 0.0);
    EXPECT_EQ(fio_getdiskfree(dir.File("missing").c_str()), 0.0);
}

TEST(FioPaths, RemoveFileAttributes)
{
    TempDir dir;
    dir.Write("ro/a", "a");
    dir.Write("ro/sub/b", "b");
    ::chmod(dir.File("ro/sub/b").c_str(), 0444);
    ::chmod(dir.File("ro/a").c_str(), 0444);
    EXPECT_EQ(fio_RemoveFileAttributes(dir.File("ro").c_str(), 1), 1);
    struct stat info {};
    // Looks at the file in the sub-folder, which only the recursive form reaches.
    ASSERT_EQ(::stat(dir.File("ro/sub/b").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(fio_RemoveFileAttributes(dir.File("missing").c_str(), 1), 0);
}

TEST(FioPaths, AccessAsAnotherUser)
{
    // Write protection holds only for a user other than root: the check runs as "nobody".
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    dir.Write("ro.txt", "x");
    ::chmod(dir.File("ro.txt").c_str(), 0444);
    const int result = RunAsOtherUser(
        [](const std::string& folder) {
            // The modes are those of POSIX access (4 read, 2 write, 0 existence), but the answer
            // is turned round: 1 is yes and 0 is no.
            const int read = fio_access(folder.c_str(), "ro.txt", 4);
            const int write = fio_access(folder.c_str(), "ro.txt", 2);
            const int exists = fio_access(folder.c_str(), "ro.txt", 0);
            const int missing = fio_access(folder.c_str(), "none", 0);
            return read == 1 && write == 0 && exists == 1 && missing == 0 ? 0 : 1;
        },
        dir.Path());
    EXPECT_EQ(result, 0);
}

TEST(FioTemp, CreateAndDeleteTemporaryFolders)
{
    TempDir tmp;
    // Declared after the folder, so it is destroyed first: TMPDIR no longer names the folder when
    // that is cleaned up.
    TmpDirScope scope(tmp.Path());
    char folder[260];
    ASSERT_EQ(fio_CreateTempDirectory(folder, sizeof folder), 1);
    // rfind with start 0 can match only at the beginning, so this tests for a prefix.
    EXPECT_EQ(std::string(folder).rfind(tmp.Path() + "/ks_", 0), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(folder, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Puts a file into a sub-folder, so that the deletion has to be recursive to succeed.
    WriteFile(std::string(folder) + "/x/y", "z");
    EXPECT_EQ(fio_DeleteTempDirectory(folder), 1);
    EXPECT_FALSE(FileExists(folder));

    // Eight bytes cannot hold the path. The call must fail without leaving a folder whose name the
    // caller would not learn.
    char small[8] = "same";
    EXPECT_EQ(fio_CreateTempDirectory(small, sizeof small), 0);
    EXPECT_EQ(fio_GetFolderItemsCount(tmp.Path().c_str(), nullptr, nullptr), 0); // nothing left
}

TEST(FioTemp, DeleteRefusesWhatIsNotTemporary)
{
    TempDir tmp;
    TempDir outside;
    outside.Write("keep", "k");
    tmp.MakeDir("inner");
    const std::string sibling = tmp.Path() + "x"; // shares the temporary folder's prefix
    ::mkdir(sibling.c_str(), 0700);
    ASSERT_EQ(::symlink(outside.Path().c_str(), tmp.File("out").c_str()), 0);
    TmpDirScope scope(tmp.Path());

    // Besides the plain strangers, these are the temporary folder itself in three spellings (one
    // through "inner/.."), a name that only shares its prefix, and a link inside it that leads
    // out.
    const std::string refused[] = {
        tmp.Path(), tmp.Path() + "/", sibling, tmp.File("inner/.."), tmp.File("out"), outside.Path(), "/",
        tmp.File("missing"),
    };
    for (const std::string& path : refused)
        EXPECT_EQ(fio_DeleteTempDirectory(path.c_str()), 0) << path;
    EXPECT_EQ(fio_DeleteTempDirectory(nullptr), 0);
    EXPECT_TRUE(FileExists(outside.File("keep")));
    EXPECT_TRUE(FileExists(tmp.File("inner")));
    EXPECT_TRUE(FileExists(sibling));
    ::rmdir(sibling.c_str());
    // The same folder by its plain name is accepted, which shows that the refusals above come from
    // the paths and not from the setting.
    EXPECT_EQ(fio_DeleteTempDirectory(tmp.File("inner").c_str()), 1);
}

TEST(FioPaths, WrapPath)
{
    // size is the room in the target, with the closing zero, and width the longest line allowed.
    // In the first case "abc\" and "defghijk\" would make 13 characters, over 10, so the line
    // breaks after the separator. The result has 4 + 1 + 9 + 1 + 7 = 22 characters and needs 23
    // bytes: sizes 21 and 22 give -2. A part longer than the width, such as the 12 letters of
    // "lmnopqrstuvw", gives -3.
    struct Case { const char* path; int size; int width; int result; const char* out; };
    const Case cases[] = {
        {"abc\\defghijk\\lmnopqr", 64, 10, 0, "abc\\\ndefghijk\\\nlmnopqr"},
        {"a\\bcdefghij", 64, 10, 0, "a\\\nbcdefghij"},
        {"abc\\defghijk\\lmnopqrstuvw", 64, 10, -3, "untouched"},
        {"abc/defghijkl", 64, 10, 0, "abc/\ndefghijkl"}, // a rest of exactly the width is the last line
        {"short", 64, 10, 0, "short"},
        {"äöü/äöüäöüä", 64, 8, 0, "äöü/\näöüäöüä"},   // widths count characters
        {"abc\\defghijk\\lmnopqr", 21, 10, -2, "untouched"},
        {"abc\\defghijk\\lmnopqr", 22, 10, -2, "untouched"},
        {"abc\\defghijk\\lmnopqr", 23, 10, 0, "abc\\\ndefghijk\\\nlmnopqr"},
        {"x", 64, 0, -1, "untouched"},
        {"x", 64, 256, -1, "untouched"},
    };
    for (const Case& c : cases) {
        // Filled anew for each case, so that a failing call that writes anything to the target is
        // noticed.
        char out[64] = "untouched";
        EXPECT_EQ(fio_WrapPath(out, c.path, c.size, c.width), c.result) << c.path << " " << c.size;
        EXPECT_STREQ(out, c.out) << c.path;
    }
    EXPECT_EQ(fio_WrapPath(nullptr, "x", 10, 5), -1);
}

TEST(FioPaths, CompactPathKeepsTheName)
{
    // max counts the closing zero. For 13, ".../docs/file.txt" needs 18 and is too long, while
    // ".../file.txt" needs exactly 13. For 10 even that does not fit and the bare name, with 9, is
    // taken. For 7 the name itself is cut to "fil...", six characters and the zero.
    struct Case { const char* path; unsigned max; const char* out; };
    const Case cases[] = {
        {"/home/user/file.txt", 260, "/home/user/file.txt"},
        {"/home/user/docs/file.txt", 20, ".../docs/file.txt"},
        {"/home/user/docs/file.txt", 13, ".../file.txt"},
        {"/home/user/docs/file.txt", 10, "file.txt"},
        {"/home/user/docs/file.txt", 7, "fil..."},
        {"/ä/ö/ü/name", 11, ".../ü/name"}, // characters, not bytes
        {"", 5, ""},
    };
    for (const Case& c : cases) {
        char out[260] = "untouched";
        EXPECT_EQ(fio_CompactPath(out, c.path, c.max, 0), 1) << c.path;
        EXPECT_STREQ(out, c.out) << c.path << " " << c.max;
    }
    char out[8];
    EXPECT_EQ(fio_CompactPath(out, nullptr, 5, 0), 0);
    // A limit of 0 leaves no room even for the closing zero, so it is refused like a null path.
    EXPECT_EQ(fio_CompactPath(out, "x", 0, 0), 0);
}
