/*
 * Opens a terminal device exclusively, puts it in raw mode and writes bytes to it. A caller opens
 * the port, applies settings, then writes; while nothing is open, Apply fails and Write returns 0.
 * The methods share one descriptor, -1 when closed, which the destructor closes unless Release has
 * handed it out.
 */
#include "platform/win/SerialPort.h"

#include "platform/file/PathWalk.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::win {
namespace {

// The B constants are codes, not plain rates, so the rate is looked up; one outside the table,
// such as 14400, returns false and leaves `out` untouched.
bool Speed(unsigned baud, speed_t& out)
{
    struct Entry { unsigned baud; speed_t speed; };
    static const Entry entries[] = {
        {110, B110},     {300, B300},     {600, B600},     {1200, B1200},     {2400, B2400},
        {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},   {57600, B57600},
        {115200, B115200}, {230400, B230400},
    };
    for (const Entry& e : entries) {
        if (e.baud == baud) {
            out = e.speed;
            return true;
        }
    }
    return false;
}

} // namespace

// COM1 gives /dev/ttyS0 and COM256 gives /dev/ttyS255; COM0, COM257 and COM1x fail the checks and
// come back unchanged as a path.
std::string SerialDevicePath(std::string_view port)
{
    if (port.size() > 3 && (port.substr(0, 3) == "COM" || port.substr(0, 3) == "com")) {
        const std::string number(port.substr(3));
        char* end = nullptr;
        const long n = std::strtol(number.c_str(), &end, 10);
        if (end != nullptr && *end == '\0' && n >= 1 && n <= 256)
            return "/dev/ttyS" + std::to_string(n - 1);
    }
    return std::string(port);
}

bool BuildTermios(const SerialSettings& settings, termios& out)
{
    speed_t speed = B0;
    if (!Speed(settings.baud, speed))
        return false;
    ::cfmakeraw(&out);
    // cfmakeraw leaves CS8 set, and CS7 or-ed into that would still read as eight bits, so the
    // size field is cleared first, along with old parity, stop and handshake flags.
    out.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    out.c_cflag |= CLOCAL | CREAD;
    switch (settings.dataBits) {
    case 5: out.c_cflag |= CS5; break;
    case 6: out.c_cflag |= CS6; break;
    case 7: out.c_cflag |= CS7; break;
    case 8: out.c_cflag |= CS8; break;
    default: return false;
    }
    switch (settings.parity) {
    case 'n': break;
    case 'e': out.c_cflag |= PARENB; break;
    case 'o': out.c_cflag |= PARENB | PARODD; break;
    case 'm': out.c_cflag |= PARENB | PARODD | CMSPAR; break;
    default: return false;
    }
    if (settings.stopBits != 10)
        out.c_cflag |= CSTOPB; // one and a half stop bits do not exist here: two
    if (settings.rtsCts)
        out.c_cflag |= CRTSCTS;
    return ::cfsetispeed(&out, speed) == 0 && ::cfsetospeed(&out, speed) == 0;
}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(std::string_view port)
{
    Close();
    // Walked once by the writers' link rule (a link of another user's is refused), and only a
    // character device is opened: what stands at the name is never created, emptied or waited
    // for, whatever it is by then.
    platform::file::HeldName held;
    platform::file::WalkOptions options;
    options.followLast = true;
    if (platform::file::WalkToName(SerialDevicePath(port), held, options) != 0 || !held.exists ||
        !S_ISCHR(held.status.st_mode))
        return false;
    // Without O_NONBLOCK the open could wait for a carrier. The flag is taken off again below, so
    // that Write waits for the device instead of failing when its buffer is full.
    m_fd = ::openat(held.folder.Get(), held.name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (m_fd < 0)
        return false;
    struct stat opened {};
    if (::fstat(m_fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || !::isatty(m_fd) || ::ioctl(m_fd, TIOCEXCL) != 0 ||
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        Close();
        return false;
    }
    return true;
}

bool SerialPort::Apply(const SerialSettings& settings)
{
    // A local copy of the device's state: BuildTermios may fail after changing part of it, and the
    // device then keeps its old settings.
    termios t{};
    if (m_fd < 0 || ::tcgetattr(m_fd, &t) != 0 || !BuildTermios(settings, t))
        return false;
    if (::tcsetattr(m_fd, TCSANOW, &t) != 0)
        return false;
    int dtr = TIOCM_DTR;
    ::ioctl(m_fd, TIOCMBIC, &dtr); // a device without modem lines has no DTR to clear
    return true;
}

size_t SerialPort::Write(const void* data, size_t size)
{
    size_t written = 0;
    const char* bytes = static_cast<const char*>(data);
    while (m_fd >= 0 && written < size) {
        const ssize_t n = ::write(m_fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    return written;
}

void SerialPort::Close()
{
    if (m_fd >= 0) {
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
    }
    m_fd = -1;
}

// The caller must close the descriptor from here on. The exclusive mode set by Open stays on,
// since only Close lifts it.
int SerialPort::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

} // namespace platform::win
