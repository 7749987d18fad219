// The flat interface of the env store, the scanner and the calculator is exported under its
// plain names; the internal put is not.
#include "ksclb/Env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// The path of the loaded libksclb.so.
std::string LibraryPath()
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process. The path found is
    // thus that of the library this test runs with, not of another copy on the search path.
    void* handle = dlopen("libksclb.so", RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return {};
    link_map* map = nullptr;
    // dlinfo returns 0 on success. The two null checks keep the string below from being built from
    // a null pointer; when the lookup fails, the path stays empty.
    const bool found = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr;
    // The name belongs to the loader's link map, so it is copied before the handle is given back.
    std::string path = found ? map->l_name : "";
    // Even with RTLD_NOLOAD a successful dlopen adds a reference, which this releases.
    dlclose(handle);
    return path;
}

// The names that nm lists (third column) for the library.
std::set<std::string> Exported(const std::string& options)
{
    std::set<std::string> names;
    // --defined-only leaves out the symbols that the library merely imports, so a listed name is
    // one it defines itself. The quotes keep a path with spaces together as one shell argument.
    const std::string command = "nm " + options + " --defined-only '" + LibraryPath() + "'";
    // pclose as deleter ends the pipe on each way out of the function; a unique_ptr does not call
    // it for null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    // If the command cannot be started the set is empty, and every name the tests look for is then
    // reported as absent.
    if (!pipe)
        return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::string text(line);
        // fgets keeps the newline, and a name that ended in one would match nothing.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // A line has the form address, type, name. In "0000000000001139 T env_open" the spaces are
        // at 16 and 18, so the name starts at 19.
        const size_t first = text.find(' ');
        const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
        // Takes the whole rest of the line, since demangled names contain spaces, as in
        // "ReadString(char const*, ...)". Lines with fewer than two spaces are skipped.
        if (second != std::string::npos)
            names.insert(text.substr(second + 1));
    }
    return names;
}

} // namespace

TEST(KsclbExports, EnvScanAndCalcFunctions)
{
    // Without a path nm would be run on an empty file name and every check below would fail.
    // Stopping here shows the real cause.
    ASSERT_FALSE(LibraryPath().empty());
    // -D reads the dynamic symbol table, which holds what other modules can link to, rather than
    // the full table, which may also hold local symbols.
    const std::set<std::string> names = Exported("-D");
    const char* functions[] = {
        "env_open", "env_open_subenv", "env_close", "env_insert_before", "env_delete", "env_rename",
        "env_count_path", "env_count_elements", "env_check", "env_traverse", "env_set_delimiter",
        "env_get_delimiter", "env_get_str_delimiter", "env_attach_as_last_default",
        "env_detach_default_chain", "env_get_file_mtime", "env_set_data_version", "env_get_data_version",
        "env_put", "env_get", "env_get_reference", "env_get_pos", "env_get_core", "env_get_first",
        "env_get_first_core", "env_get_next", "env_get_next_core", "env_traverse_leafs", "env_get_long",
        "env_get_double", "env_get_string", "env_get_bin", "env_get_longs", "env_get_doubles",
        "env_get_strings", "env_get_array_size", "env_data_length", "env_put_long", "env_put_double",
        "env_put_string", "env_put_longs", "env_put_doubles", "env_put_strings", "env_put_bin", "env_exist",
        "env_exist_data", "env_exist_block", "env_create_path", "env_create_subenv", "env_list_elem_names",
        "env_read_file", "env_read_file_ex", "env_read_from_string", "env_read_from_string_ex",
        "env_write_file", "env_write_file_ex", "env_write_to_string", "env_write_to_string_ex",
        "env_free_string", "env_CheckSectionName", "env_sink", "env_copy_block", "env_copy_block_to",
        "scan_open", "scan_open_with_userdata", "scan_close", "scan_reset", "scan_token", "scan_character",
        "scan_character_ex", "calc_init", "calc_expression", "calc_string_expression", "pround",
    };
    // A set counts a name as 0 or 1, so 1 means present. The names are compared undecoded, so a
    // function that lost its C linkage would appear under a mangled name and fail here.
    for (const char* f : functions)
        EXPECT_EQ(names.count(f), 1u) << f;
    // The put functions use this name in their debug message, but it must not be visible as a
    // plain symbol.
    EXPECT_EQ(names.count("env_put_core"), 0u);

    // Class members have mangled symbols, so nm is run again with -C to get readable signatures.
    const std::set<std::string> demangled = Exported("-DC");
    // The strings must match the demangler's spelling to the letter: "char const*" and not "const
    // char*", a space after each comma, and no return type.
    const char* members[] = {
        "KS::CKSEnv::ReadString(char const*, KS::CKSEnv::EEnvReadMode)",
        "KS::CKSEnvBlock::InsertElement(KS::CKSEnvElement*)",
        "CKSCalculator::Calculate(char const*, double*)",
    };
    for (const char* m : members)
        EXPECT_EQ(demangled.count(m), 1u) << m;
}

// Works like the test above for the rest of the flat interface. A new exported function has to be
// added to the list by hand, as names that the library exports beyond it are not noticed.
TEST(KsclbExports, FilesListsClockUtilitiesHelpWordAndPlot)
{
    ASSERT_FALSE(LibraryPath().empty());
    const std::set<std::string> names = Exported("-D");
    const char* functions[] = {
        // cached ini files
        "mini_open", "mini_close", "mini_close_ex", "mini_update_file", "mini_unload_all_sections",
        "mini_unload_one_section", "mini_read_string", "mini_read_long", "mini_read_double", "mini_read_longs",
        "mini_read_doubles", "mini_read_path", "mini_write_string", "mini_write_long", "mini_write_double",
        "mini_write_longs", "mini_write_doubles", "mini_write_path", "mini_rw_string", "mini_rw_long",
        "mini_rw_double", "mini_rw_longs", "mini_rw_doubles", "mini_get_string", "mini_delete_entry",
        "mini_delete_section", "mini_rename_entry", "mini_rename_section", "mini_get_sections",
        "mini_get_entries", "mini_section_exists",
        // file input and output
        "fio_open", "fio_close", "fio_putdouble", "fio_putfloat", "fio_putlong", "fio_putshort", "fio_getdouble",
        "fio_getfloat", "fio_getlong", "fio_getshort", "fio_putchar", "fio_putstring", "fio_getchar",
        "fio_getstring", "fio_getstringdel", "fio_seek", "fio_tell", "fio_length", "fio_flush", "fio_fread",
        "fio_fwrite", "fio_fp", "fio_filename", "fio_lock", "fio_unlock", "fio_islock", "fio_fileislock",
        "fio_makepath", "fio_divide", "fio_make_fullpath", "fio_get_extention_pos", "fio_test_filename",
        "fio_test_foldername", "fio_exist", "fio_access", "fio_ispath", "fio_purge", "fio_copy", "fio_move",
        "fio_rename", "fio_rename_ex", "fio_mkdir", "fio_rmdir", "fio_rmdir_ex", "fio_chdir", "fio_CreatePath",
        "fio_getcwd", "fio_gethostname", "fio_sethostname", "fio_host_exist", "fio_get_host_cwd", "fio_listdir",
        "fio_group_operation", "fio_CopyDirectory", "fio_RemoveFileAttributes", "fio_tmpnam",
        "fio_CreateTempDirectory", "fio_DeleteTempDirectory", "fio_getdiskfree", "fio_GetFolderInfo",
        "fio_GetFolderSize", "fio_GetFolderItemsCount", "fio_GetDriveType", "fio_CompactPath", "fio_WrapPath",
        "ksFileGetCompactPath",
        // lists, queues, stacks, sorting
        "list_init", "list_insert_before", "list_insert_after", "list_delete", "list_free", "list_free_all",
        "list_search", "list_search_from", "list_search_to", "list_search_from_to", "list_search_backward",
        "list_traverse", "list_traverse_backward", "list_get_element_by_number", "list_next_elem",
        "list_prev_elem", "list_isinlist", "queue_open", "queue_post", "queue_get", "queue_look", "queue_clear",
        "queue_close", "stack_open", "stack_push", "stack_pop", "stack_get", "stack_close", "sort_dvector",
        "sort_lvector", "sort_dvector_by_index", "sort_lvector_by_index", "sort_quick", "sort_list",
        // clock and timers
        "clock_value", "clock_date", "clock_time", "clock_makestruct", "clock_makevalue", "clock_timeropen",
        "clock_timerreset", "clock_timerstart", "clock_timerstop", "clock_timerget", "clock_timertable",
        "ksTimerSetWithoutHwnd", "ksTimerSet", "ksTimerDel", "ksTimerExecute", "ksTimerUpdateHwnd",
        "ksTimerSetHwndFunction", "ksTimerChangeTimeOut",
        // system and window utilities
        "ks_wait", "ks_tone", "ks_beep", "ks_pause", "ks_getenv", "ks_putenv", "ks_isnan", "ks_isinf", "pround",
        "RoundSig", "FloatToDouble", "lsgn", "fsgn", "sin_deg", "cos_deg", "tan_deg", "asin_deg", "acos_deg",
        "atan_deg", "atan2_deg", "wu_ANCmp", "wu_DateCmp", "wu_GetFontFile", "SetYieldCallback",
        "switch_Yield_and_PeekMessage", "Yield_and_PeekMessage",
        // help, word processor, plot output
        "ksHelp_SetHelpType", "ksHelp_GetHelpType", "ksHelp_GetHelpURL", "ksHelp", "winword_GetInfo",
        "winword_GetVersion", "winword_GetPath", "winword_FindWindow", "winword_Run", "winword_EnsureRunning",
        "GetComEntry", "PlotToCom32Bit", "WriteFileWinCom", "WriteComEntry", "iOpenWinComWrite", "WriteWinCom",
        "CloseWinCom", "WinCommPortCheck", "setWinComPort", "getWinComPort",
    };
    // EXPECT_EQ carries on after a failure, so one run names every absent function.
    for (const char* f : functions)
        EXPECT_EQ(names.count(f), 1u) << f;

    const std::set<std::string> demangled = Exported("-DC");
    // The tag [abi:cxx11] is part of the demangled name: GCC's library adds it to functions that
    // return its newer std::string. A build with the older string type would export the member
    // without it and fail this check.
    const char* members[] = {
        "ksTimer::ChangeTimeOut(long)",
        "CKSWinError::GetFormattedMsg[abi:cxx11](unsigned long)",
        "CKSFileName::GetCompactPath(unsigned long)",
    };
    for (const char* m : members)
        EXPECT_EQ(demangled.count(m), 1u) << m;
}
