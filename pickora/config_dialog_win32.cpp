#include <windows.h>

#include "common/win32/wide.h"
#include "pickora/config_dialog_model.h"
#include "pickora/resource.h"
#include "pickora/shell_win32.h"

namespace pickora {
namespace {

constexpr INT_PTR kEndedOk = IDOK;
constexpr INT_PTR kEndedCancel = IDCANCEL;
constexpr INT_PTR kEndedClosed = 0;

struct ConfigDialog {
  const ShellContext& context;
  ChooserConfig& config;
  ConfigDialogModel model;
};

// Row numbers travel back to the model through SelectedRow, so the list must keep the order of
// `rows`; a list that sorts itself would break that link. LB_SETCURSEL sends no LBN_SELCHANGE, so
// refilling does not start another command. A `selected` of -1 clears the selection.
void FillList(HWND dialog, int id, const std::vector<std::u16string>& rows, int selected) {
  HWND list = GetDlgItem(dialog, id);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const std::u16string& row : rows) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win32::AsWide(row)));
  }
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// Fills the lists a command changed; each shows the selection the run keeps.
void Refill(HWND dialog, const ConfigDialogModel& model, unsigned lists) {
  if (lists & kRefillTypes) {
    FillList(dialog, IDC_TYPES, model.typeRows(), model.typeRow());
  }
  if (lists & kRefillAssociations) {
    FillList(dialog, IDC_ASSOCIATIONS, model.associationRows(), model.associationRow());
  }
  if (lists & kRefillPrograms) {
    FillList(dialog, IDC_PROGRAMS, model.programRows(), model.programRow());
  }
}

int SelectedRow(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, LB_GETCURSEL, 0, 0)); }

void Initialize(HWND dialog, ConfigDialog& state) {
  HICON icon = static_cast<HICON>(LoadImageW(state.context.instance, MAKEINTRESOURCEW(IDI_PICKORA), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  CenterOnDesktop(dialog);
  state.model.open();
  Refill(dialog, state.model, kRefillTypes | kRefillAssociations | kRefillPrograms);
}

// The command of a control; the lists act on selection changes, the buttons on clicks.
unsigned Command(HWND dialog, ConfigDialog& state, int id, int notification) {
  ConfigDialogModel& model = state.model;
  bool selectionChange = notification == LBN_SELCHANGE;
  switch (id) {
    case IDC_TYPES: return selectionChange ? model.selectType(SelectedRow(dialog, id)) : kRefillNone;
    case IDC_ASSOCIATIONS: return selectionChange ? model.selectAssociation(SelectedRow(dialog, id)) : kRefillNone;
    case IDC_PROGRAMS: return selectionChange ? model.selectProgram(SelectedRow(dialog, id)) : kRefillNone;
    default: break;
  }
  // Enter and Esc arrive as IDOK and IDCANCEL with a notification of 0, which equals BN_CLICKED,
  // so they pass this test like real clicks.
  if (notification != BN_CLICKED) {
    return kRefillNone;
  }
  switch (id) {
    case IDC_ADD_TYPE:
      // The item dialog gets the configuration directly, past the model, so the model has to be
      // told afterwards; its answer names the lists to refill.
      RunAddItemDialog(state.context, dialog, state.config, AddItemMode::NewType, 0);
      return model.typesAdded();
    case IDC_REMOVE_TYPE: return model.removeType();
    case IDC_ADD_PROGRAM:
      RunAddItemDialog(state.context, dialog, state.config, AddItemMode::NewProgram, 0);
      return model.programsChanged();
    case IDC_UNLINK: return model.unlinkAssociation();
    case IDC_MOVE_UP: return model.moveAssociationUp();
    case IDC_MOVE_DOWN: return model.moveAssociationDown();
    case IDC_REMOVE_PROGRAM: return model.removeProgram();
    case IDC_LINK: return model.linkProgram();
    case IDC_EDIT_PROGRAM:
      // Checked before the cast below, where a negative row would become a huge index.
      if (!model.validProgram()) {
        return kRefillNone;
      }
      RunAddItemDialog(state.context, dialog, state.config, AddItemMode::EditProgram,
                       static_cast<std::size_t>(model.programRow()));
      return model.programsChanged();
    case IDC_TOGGLE_DEFAULT: return model.toggleDefault();
    case IDOK: EndDialog(dialog, kEndedOk); return kRefillNone;
    case IDCANCEL: EndDialog(dialog, kEndedCancel); return kRefillNone;
    default: return kRefillNone;
  }
}

INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    Initialize(dialog, *reinterpret_cast<ConfigDialog*>(lParam));
    return TRUE;
  }
  auto* state = reinterpret_cast<ConfigDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (state == nullptr) {
    return FALSE;
  }
  switch (message) {
    case WM_COMMAND: Refill(dialog, state->model, Command(dialog, *state, LOWORD(wParam), HIWORD(wParam))); return TRUE;
    case WM_CLOSE: EndDialog(dialog, kEndedClosed); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

bool RunConfigurationDialog(const ShellContext& context, ChooserConfig& config, Selection& selection) {
  // DialogBoxParamW returns only after the dialog has ended, so this local outlives the messages
  // that use its address.
  ConfigDialog state{context, config, ConfigDialogModel(config, selection)};
  INT_PTR result = DialogBoxParamW(context.instance, MAKEINTRESOURCEW(IDD_CONFIGURATION), context.owner,
                                   ConfigDialogProc, reinterpret_cast<LPARAM>(&state));
  // Cancel, the close box and a dialog that could not be created all give false.
  return result == kEndedOk;
}

}  // namespace pickora
