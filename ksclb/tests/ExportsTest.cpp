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
    void* handle = dlopen("libksclb.so", RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return {};
    link_map* map = nullptr;
    const bool found = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr;
    std::string path = found ? map->l_name : "";
    dlclose(handle);
    return path;
}

// The names that nm lists (third column) for the library.
std::set<std::string> Exported(const std::string& options)
{
    std::set<std::string> names;
    const std::string command = "nm " + options + " --defined-only '" + LibraryPath() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        const size_t first = text.find(' ');
        const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
        if (second != std::string::npos)
            names.insert(text.substr(second + 1));
    }
    return names;
}

} // namespace

TEST(KsclbExports, EnvScanAndCalcFunctions)
{
    ASSERT_FALSE(LibraryPath().empty());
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
    for (const char* f : functions)
        EXPECT_EQ(names.count(f), 1u) << f;
    EXPECT_EQ(names.count("env_put_core"), 0u);

    const std::set<std::string> demangled = Exported("-DC");
    const char* members[] = {
        "KS::CKSEnv::ReadString(char const*, KS::CKSEnv::EEnvReadMode)",
        "KS::CKSEnvBlock::InsertElement(KS::CKSEnvElement*)",
        "CKSCalculator::Calculate(char const*, double*)",
    };
    for (const char* m : members)
        EXPECT_EQ(demangled.count(m), 1u) << m;
}
