/*
 * Shows a Windows message box for a command handler and reduces the button pressed to yes or no,
 * after translating the box type into button and icon flags.
 */
#include "ksStandard/KSCommandHandler.h"

#include "platform/win/MessageBox.h"

namespace KS {

namespace win = platform::win;

// A pure virtual destructor still needs this body, because the destructors of derived classes call
// it.
CKSCommandHandlerInterface::~CKSCommandHandlerInterface() = default;

namespace {

unsigned ButtonsAndIcon(CKSCommandHandlerInterface::EMessageBoxType type)
{
    switch (type) {
    case CKSCommandHandlerInterface::eQuestionYesNo: return win::MB_YESNO | win::MB_ICONQUESTION;
    case CKSCommandHandlerInterface::eInformation: return win::MB_OK | win::MB_ICONINFORMATION;
    case CKSCommandHandlerInterface::eQuestionOkCancel:
        return win::MB_OKCANCEL | win::MB_ICONQUESTION;
    }
    // A value outside the three enumerators gets a plain OK box without an icon.
    return win::MB_OK;
}

} // namespace

CKSCommandHandlerInterface::EMessageBoxResult CKSCommandHandlerInterface::ShowMessageBox(
    EMessageBoxType type, const CKSString& text, const CKSString& caption) const
{
    const int chosen = win::MessageBox(text.c_str(), caption.c_str(),
                                       ButtonsAndIcon(type) | win::MB_SETFOREGROUND);
    return chosen == win::IDOK || chosen == win::IDYES ? eResultYes : eResultNo;
}

} // namespace KS
