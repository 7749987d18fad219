#pragma once
// The automation layer as a whole.
#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/CmdTarget.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ComTypes.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchDriver.h"
#include "platform/com/Interfaces.h"
#include "platform/com/OleException.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
