#pragma once
// Serial ports over termios: "COMn" is /dev/ttyS(n-1); any other name is a path of its own (a
// pseudo terminal, /dev/ttyUSB0 ...). A port is opened for reading and writing, exclusively, and
// only when the name leads to a terminal device; the path is walked once by the writers' link
// rule (platform/file/PathWalk.h: a link of another user's is refused).
#include <string>
#include <string_view>
#include <termios.h>

namespace platform::win {

struct SerialSettings {
    unsigned baud = 9600;
    char parity = 'n';   // e even, m mark, n none, o odd
    int dataBits = 8;    // 5-8
    int stopBits = 10;   // 10 one, 15 one and a half, 20 two (termios knows 1 and 2)
    bool rtsCts = true;  // request-to-send handshaking with clear-to-send flow control
};

std::string SerialDevicePath(std::string_view port);

// The termios of the settings on top of `base` (raw mode); false for a speed, parity or number of
// bits that termios does not have.
bool BuildTermios(const SerialSettings& settings, termios& out);

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    bool Open(std::string_view port);
    // Applies the settings and clears DTR where the device has it.
    bool Apply(const SerialSettings& settings);
    // The bytes written (all of them, or fewer when the device refused the rest).
    size_t Write(const void* data, size_t size);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    // Takes over a descriptor (the port stays open when the object goes).
    int Release();

private:
    int m_fd = -1;
};

} // namespace platform::win
