// Plot output: a plot file copied to a serial port set up from [Ports] of WIN.INI.
#include "ksclb/ksHelp.h"

#include "ksclb/Fio.h"
#include "ksclb/Ini.h"
#include "ksclb/KsInternal.h"
#include "platform/file/FileReplace.h"
#include "platform/file/RegularFile.h"
#include "platform/win/SerialPort.h"
#include "platform/win/Shell.h"

#include <atomic>
#include <cctype>
#include <optional>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::atomic<long> g_port{0};

std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string field = text.substr(start, end - start);
        const size_t first = field.find_first_not_of(' ');
        fields.push_back(first == std::string::npos ? "" : field.substr(first, field.find_last_not_of(' ') - first + 1));
        start = end + 1;
    }
    return fields;
}

// Reads "baud,parity,data bits,stop bits,handshake"; false for a field the port cannot take.
// Whatever the handshake letter, the port uses request-to-send handshaking.
bool ParseSettings(const std::string& text, platform::win::SerialSettings& settings)
{
    const std::vector<std::string> fields = Fields(text);
    if (fields.size() < 4)
        return false;
    char* end = nullptr;
    settings.baud = static_cast<unsigned>(std::strtoul(fields[0].c_str(), &end, 10));
    bool ok = end != nullptr && *end == '\0';
    const char parity = fields[1].size() == 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(fields[1][0]))) : '?';
    ok = ok && (parity == 'e' || parity == 'm' || parity == 'n' || parity == 'o');
    settings.parity = parity;
    settings.dataBits = std::atoi(fields[2].c_str());
    const std::string& stop = fields[3];
    settings.stopBits = stop == "1" ? 10 : stop == "1.5" ? 15 : stop == "2" ? 20 : 0;
    ok = ok && settings.stopBits != 0;
    if (fields.size() > 4 && !fields[4].empty()) {
        const char handshake = static_cast<char>(std::tolower(static_cast<unsigned char>(fields[4][0])));
        ok = ok && (handshake == 'e' || handshake == 'p' || handshake == 'x');
    }
    settings.rtsCts = true;
    return ok;
}

bool OpenConfigured(platform::win::SerialPort& serial, const char* port)
{
    if (port == nullptr || !serial.Open(port))
        return false;
    char entry[64] = {};
    GetComEntry(entry, port);
    platform::win::SerialSettings settings;
    return ParseSettings(entry, settings) && serial.Apply(settings);
}

} // namespace

int GetComEntry(char* buffer, const char* port)
{
    if (buffer == nullptr)
        return 0;
    std::strcpy(buffer, "9600,n,8,1,p");
    const std::optional<std::string> folder = platform::win::WindowsFolder();
    if (!folder)
        return 0;
    char path[260];
    if (port == nullptr || fio_makepath(path, nullptr, folder->c_str(), "WIN.INI") == nullptr)
        return 1;
    char value[41] = {};
    int length = sizeof value;
    const std::string key = std::string(port) + ":";
    if (ini_read_string(path, "Ports", key.c_str(), value, &length) == 0)
        std::strcpy(buffer, value);
    return 1;
}

int PlotToCom32Bit(const char* file, const char* port)
{
    platform::win::SerialPort serial;
    if (!OpenConfigured(serial, port))
        return 0;
    // Only a regular file: a named pipe could block the output for good, a device never end.
    const platform::file::RegularFile in = file != nullptr ? platform::file::OpenRegularFile(file) : platform::file::RegularFile{};
    if (!in.stream)
        return 0;
    std::vector<char> block(32768);
    size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), in.stream.get())) > 0) {
        if (serial.Write(block.data(), n) != n)
            return 0;
    }
    return std::ferror(in.stream.get()) == 0 ? 1 : 0;
}

int WriteFileWinCom(const char* file, const char* port)
{
    return PlotToCom32Bit(file, port);
}

int WriteComEntry(const char* file, const char* port)
{
    char entry[64] = {};
    GetComEntry(entry, port);
    const std::string text = std::string(file != nullptr ? file : "") + "\n" + (port != nullptr ? port : "") + "\n" +
                             entry + "\n";
    return platform::file::ReplaceFileAtomically("COMM.TMP", text) == 0 ? 1 : 0;
}

int iOpenWinComWrite(const char* port)
{
    platform::win::SerialPort serial;
    if (!OpenConfigured(serial, port))
        return 0;
    return serial.Release();
}

int WriteWinCom(int* handle, const void* data, int count)
{
    if (handle == nullptr || *handle <= 0 || data == nullptr || count < 0)
        return 0;
    size_t written = 0;
    const char* bytes = static_cast<const char*>(data);
    while (written < static_cast<size_t>(count)) {
        const ssize_t n = ::write(*handle, bytes + written, static_cast<size_t>(count) - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    if (written < static_cast<size_t>(count))
        CloseWinCom(handle);
    return static_cast<int>(written);
}

void CloseWinCom(int* handle)
{
    if (handle != nullptr && *handle > 0) {
        ::close(*handle);
        *handle = 0;
    }
    g_port = 0;
}

long WinCommPortCheck(const char* name)
{
    g_port = name != nullptr && std::strncmp(name, "COM", 3) == 0 ? 2 : 0;
    return g_port;
}

long setWinComPort(long value, int set)
{
    if (set == 1)
        g_port = value;
    return g_port;
}

long getWinComPort(void)
{
    return g_port;
}
