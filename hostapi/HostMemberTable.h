#pragma once
// The member tables of the host's automation interfaces: every member that the exporter calls,
// by DISPID, kind, result type and parameter types, made from HostMembers.def. The tables are plain
// data; the exporter's typed proxies call through them and the simulated host answers by them.
#include <cstdint>
#include <span>
#include <string_view>

namespace host {

// Dispatch kinds as passed with the call.
enum class MemberKind : uint16_t { Method = 1, Get = 2 };

// Result and parameter type codes (VARTYPE values; by-reference parameters add ByRef).
namespace vt {
constexpr uint16_t Void = 0;
constexpr uint16_t I2 = 2;
constexpr uint16_t I4 = 3;
constexpr uint16_t R4 = 4;
constexpr uint16_t R8 = 5;
constexpr uint16_t CY = 6;      // a currency value (64-bit integer), the font's size
constexpr uint16_t BSTR = 8;
constexpr uint16_t DISPATCH = 9;
constexpr uint16_t BOOL = 11;
constexpr uint16_t VARIANT = 12;
constexpr uint16_t Text = 14;    // a narrow string parameter, passed to the host as a BSTR
constexpr uint16_t ByRef = 0x40; // added to a code for a by-reference parameter
} // namespace vt

// What an object-valued result (DISPATCH or VARIANT) stands for.
enum class ResultShape : uint8_t {
    Plain,       // a value (I2, I4, R4, R8, BOOL, BSTR) or nothing
    Object,      // one object of interface `target`
    Collection,  // a collection (Count, Item) whose items are of interface `target`
    ObjectArray, // a VARIANT holding an array of objects of interface `target`
    NumberArray, // a VARIANT holding an array of numbers (floats) of one or two dimensions
    AnyObject,   // an object whose interface the caller decides (mixed items, fonts)
    TextArray,   // a VARIANT holding a one-dimensional array of texts (BSTR)
};

constexpr int kMaxMemberParams = 12;

struct HostMember {
    const char* name;  // member name: the XML property name, or a plain name by role
    int32_t dispid;
    MemberKind kind;
    uint16_t result;   // vt code
    ResultShape shape;
    const char* target; // interface of object results ("IFont" for fonts); nullptr for plain values,
                        // number and text arrays, and items of mixed or open interface
    uint8_t paramCount;
    uint16_t params[kMaxMemberParams]; // vt codes in call order (with vt::ByRef where by reference)
    const char* readFor; // what the exporter does with the result
};

struct HostInterface {
    const char* name; // "IWall", "IKelto" ...
    std::span<const HostMember> members; // in DISPID order
    const char* iid = nullptr; // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": what QueryInterface asks for
};

// The host's event interface, on whose connection point the exporter advises its sink. Every
// event is a method without parameters and without result.
struct HostEvent {
    const char* name; // "ProgramExit" ...
    int32_t dispid;
};

// Every host interface that the exporter reads, and look-ups over them.
std::span<const HostInterface> HostInterfaces();
const HostInterface* FindHostInterface(std::string_view name);
const HostMember* FindHostMember(const HostInterface& iface, std::string_view member);
const HostMember* FindHostMember(const HostInterface& iface, int32_t dispid, MemberKind kind);

const char* HostEventInterfaceId(); // "{...}" as the iid texts above
std::span<const HostEvent> HostEvents();

} // namespace host
