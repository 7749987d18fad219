#pragma once
// The project that the simulated host serves: objects with their host interface and the values
// of their members, loaded from a JSON file and checked against the host's member tables.
//
// File format:
//   { "application": "<key of the IKelto object>",
//     "objects": { "<key>": { "interface": "IWall", "<member>": <setting>, ... }, ... } }
// A setting is the member's answer, or an object with
//   "result": the answer;  "out": [ one value per by-reference parameter, null = untouched ];
//   "cases": [ { "args": [ the by-value arguments ], "result": ..., "out": [...] } ] answers
//            that hold when the arguments match (else "result"/"out" hold);
//   "fail": "description" (the host reports an exception), a negative number (that status
//           code), or true (E_FAIL).
// Answers by result type: numbers for I2, I4, R4, R8 and CY (CY in units: 12 is 12.0000);
// true/false or a number for BOOL (any non-zero number is sent as it stands); a string for
// BSTR; the key of an object, or null, for an object; a list of keys (null items allowed) for
// a collection or an object array, or null for no collection object (no array); a list of numbers, or a list of lists (one inner list per
// index of dimension 2), for a number array, or { "values": [...], "type": "R4"|"R8"|"I4",
// "lowerBounds": [l1, l2] }; a list of strings (or of numbers) for a text array; a key for a
// font (a number there gives a variant that holds no object); null for a variant without value.
// In a text answer "${PROJECT_DIR}" stands for the folder of the project file.
// An object output takes a key, or a list of keys for a collection (the polygon methods' points).
#include "hostapi/HostMemberTable.h"
#include "platform/com/ComTypes.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace hostsim {

// One answer value. Which fields count depends on the member's type.
struct Value {
    enum class Type : uint8_t { Empty, Null, Number, Text, Object, Objects, Numbers, Texts }; // Empty: not set; Null: set to null
    Type type = Type::Empty;
    double number = 0;
    std::string text;
    int32_t object = -1;            // index of the object; -1 none
    std::vector<int32_t> objects;   // collection items or array elements; -1 for an empty item
    std::vector<double> numbers;    // number array, dimension 1 varying fastest
    std::vector<std::string> texts; // text array
    uint32_t dims[2] = {0, 0};      // element counts of the number array's dimensions
    int32_t lowerBounds[2] = {0, 0};
    uint8_t dimCount = 0;
    VARTYPE elementType = 0;        // of a number array: VT_R4, VT_R8 or VT_I4
};

struct Answer {
    Value result;
    std::vector<std::optional<Value>> outputs; // per by-reference parameter
};

struct Case {
    std::vector<Value> args; // the by-value arguments in call order
    Answer answer;
};

struct Failure {
    HRESULT status = S_OK; // DISP_E_EXCEPTION: a host exception with `description`
    std::string description;
};

struct MemberSetting {
    const host::HostMember* member = nullptr;
    Answer answer;
    std::vector<Case> cases;
    std::unique_ptr<const Failure> failure; // few members fail: a large project holds millions of settings
};

struct ObjectData {
    std::string key;
    const host::HostInterface* iface = nullptr;
    GUID iid{};
    std::vector<GUID> furtherIids;       // further interfaces it answers ("alsoInterfaces")
    std::vector<MemberSetting> settings; // in the order of their rows in the member table (DISPID order)
    const MemberSetting* Find(const host::HostMember* member) const;
};

struct Project {
    std::string file;
    // The user whose files the project may name for publishing (the project file's owner); the
    // user of this process for a project read from a text.
    uid_t owner = ::geteuid();
    std::vector<ObjectData> objects;
    int32_t application = -1;
};

// A project file that does not load: the message names the file, the object and the member.
class ProjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads and checks a project; throws ProjectError, and nothing else, for every failure (a number
// beyond range, no memory for a large project ...), with a message whose first line names the file.
std::shared_ptr<const Project> LoadProject(const std::string& file);
std::shared_ptr<const Project> ParseProject(const std::string& text, const std::string& file);

// The interface id of a table interface (GUID_NULL when it has none).
GUID InterfaceId(const host::HostInterface& iface);

} // namespace hostsim
