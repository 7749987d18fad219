#pragma once
// Internals of the environment store shared by its sources and the env_ functions.
#include "ksclb/KSEnv.h"

#include <string>
#include <string_view>

namespace KS {

// What the env sources reach of an environment from outside its class.
struct KSEnvAccess {
    static void RootDestroyed(void* watcher, const void* object)
    {
        static_cast<CKSEnv*>(watcher)->RootDestroyed(static_cast<const CKSEnvElement*>(object));
    }
};

namespace envdetail {

// The source name of the store's messages.
inline constexpr const char* kSource = "KSEnv";

// Watches on nodes and environments: whoever keeps a pointer to one (a sub-environment its
// root, the iteration table its entries) learns when it is destroyed, by any route.
using WatchCallback = void (*)(void* watcher, const void* object);
void Watch(const void* object, void* watcher, WatchCallback callback);
void Unwatch(const void* object, void* watcher);
// Called when a node or environment goes; cheap while nothing is watched.
void Destroyed(const void* object);

// A new NUL-terminated copy of text (array new); none when memory is short.
char* NewText(std::string_view text);

// Turns the escapes "<<\n>>" and "<<\r>>" of the text format back into LF and CR (left to
// right, the LF escapes first).
void UndoEscapes(std::string& text);

// The nesting level of a node: 1 for a node without parent, one more per parent above it.
int Depth(const CKSEnvElement* element);

constexpr long kMaxPlaceholders = 100000;

// Whether a value reads back as itself from env text: no blank at either end, no escape of the
// format standing in it, and no '{' first (that reads as a block). Setters refuse any other
// value, so that a store they accepted can always be written.
bool ValueFits(std::string_view value);

// The value that `SetStrings` stores: the texts joined with ',' (a missing text is empty).
std::string JoinTexts(long count, const char** texts);

} // namespace envdetail
} // namespace KS
