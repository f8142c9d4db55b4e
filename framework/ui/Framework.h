#pragma once
// The window half of the framework in one include: windows and message maps, dialogs, data exchange,
// property sheets and pages, control and GDI wrappers, ActiveX hosting and the template-style dialogs (CDialogImpl, CAxDialogImpl).
#include "ui/DialogImpl.h"
#include "ui/AxHost.h"
#include "ui/CString.h"
#include "ui/Controls.h"
#include "ui/DataExchange.h"
#include "ui/Dialog.h"
#include "ui/Firewall.h"
#include "ui/Gdi.h"
#include "ui/MessageBox.h"
#include "ui/PropertySheet.h"
#include "ui/Types.h"
#include "ui/Wnd.h"
