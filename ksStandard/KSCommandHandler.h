#pragma once
// The base of the command handlers of program modules, with the message box they show.
#include "ksStandard/KSProgInterface.h"
#include "ksStandard/KSString.h"

namespace KS {

class CKSCommandHandlerInterface : public CKSProgInterfaceCommandHandler {
public:
    enum EMessageBoxType : int { eQuestionYesNo = 0, eInformation = 1, eQuestionOkCancel = 2 };
    enum EMessageBoxResult : int { eResultNo = 0, eResultYes = 1 };

    CKSCommandHandlerInterface() = default;
    CKSCommandHandlerInterface(const CKSCommandHandlerInterface& other) = default;
    CKSCommandHandlerInterface& operator=(const CKSCommandHandlerInterface&) { return *this; }
    ~CKSCommandHandlerInterface() override = 0;

protected:
    // A box without owner window, brought to the foreground; eResultYes when it was closed with
    // OK or Yes.
    EMessageBoxResult ShowMessageBox(EMessageBoxType type, const CKSString& text,
                                     const CKSString& caption) const;
};

} // namespace KS
