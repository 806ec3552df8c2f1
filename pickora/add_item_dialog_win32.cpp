#include <windows.h>
#include <commdlg.h>

#include "common/win32/wide.h"
#include "pickora/config_dialog_model.h"
#include "pickora/display.h"
#include "pickora/file_type.h"
#include "pickora/resource.h"
#include "pickora/shell_win32.h"

namespace pickora {
namespace {

// Holds references, so the context and configuration must outlive the dialog, and an accepted OK
// changes the caller's configuration directly.
struct AddItemDialog {
  const ShellContext& context;
  ChooserConfig& config;
  AddItemMode mode;
  std::size_t program;
};

void Initialize(HWND dialog, const AddItemDialog& state) {
  CenterOnDesktop(dialog);
  if (state.mode == AddItemMode::NewType) {
    for (int id : {IDC_PATH_LABEL, IDC_PATH, IDC_BROWSE, IDC_ABSOLUTE, IDC_RELATIVE}) {
      ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    }
  } else if (state.mode == AddItemMode::EditProgram && state.program < state.config.programs.size()) {
    const ProgramEntry& program = state.config.programs[state.program];
    SetItemText(dialog, IDC_PATH, program.path);
    SetItemText(dialog, IDC_NAME, program.name);
    CheckRadioButton(dialog, IDC_ABSOLUTE, IDC_RELATIVE, program.path.starts_with(u'.') ? IDC_RELATIVE : IDC_ABSOLUTE);
  }
  SetFocus(GetDlgItem(dialog, IDC_NAME));
}

void Browse(HWND dialog) {
  // The buffer must start with a zero, because the file dialog takes its content as the initial
  // file name.
  wchar_t file[512] = {};
  OPENFILENAMEW open{};
  open.lStructSize = sizeof open;
  open.hwndOwner = dialog;
  // Pairs of label and pattern, each ended by a zero. The list needs one more zero at its end,
  // which the literal's own terminator supplies.
  open.lpstrFilter = L"Executeable\0*.exe\0Any File\0*.*\0";
  open.lpstrFile = file;
  open.nMaxFile = 512;
  open.lpstrTitle = L"Select a File";
  // The current directory must stay the chooser's own folder: the configuration file
  // and relative program paths are resolved against it.
  open.Flags = OFN_FILEMUSTEXIST | OFN_DONTADDTORECENT | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&open)) {
    return;
  }
  std::u16string path = win32::AsU16(file);
  SetItemText(dialog, IDC_PATH, path);
  // A name the user has already typed is kept; only an empty box gets a computed label.
  if (ItemText(dialog, IDC_NAME).empty()) {
    SetItemText(dialog, IDC_NAME, ComputedLabel(path, DescribeFileWin32));
  }
}

void MakeAbsolute(HWND dialog) {
  std::u16string path = ItemText(dialog, IDC_PATH);
  wchar_t full[512] = {};
  DWORD length = GetFullPathNameW(win32::AsWide(path), 512, full, nullptr);
  // Zero means failure, and a result that does not fit returns the size needed instead. In both
  // cases the box keeps its text.
  if (length > 0 && length < 512) {
    SetDlgItemTextW(dialog, IDC_PATH, full);
  }
}

void MakeRelative(HWND dialog, const AddItemDialog& state) {
  auto relative = RelativeForm(ItemText(dialog, IDC_PATH), state.context.ownFolder);
  if (relative) {
    SetItemText(dialog, IDC_PATH, *relative);
  }
}

void Command(HWND dialog, AddItemDialog& state, int id) {
  switch (id) {
    case IDOK: {
      const AddItemOutcome outcome = CommitAddItem(state.config, state.mode, state.program, ItemText(dialog, IDC_NAME),
                                                   ItemText(dialog, IDC_PATH));
      if (outcome.close) {
        EndDialog(dialog, IDOK);
      } else if (!outcome.error.empty()) {
        MessageBoxW(dialog, win32::AsWide(outcome.error), L"Error", MB_OK | MB_ICONERROR);
      }
      break;
    }
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
    case IDC_BROWSE: Browse(dialog); break;
    case IDC_ABSOLUTE: MakeAbsolute(dialog); break;
    case IDC_RELATIVE: MakeRelative(dialog, state); break;
    default: break;
  }
}

INT_PTR CALLBACK AddItemDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    Initialize(dialog, *reinterpret_cast<AddItemDialog*>(lParam));
    // FALSE keeps the focus set in Initialize; TRUE would let the system move it to the first
    // control.
    return FALSE;  // the focus is on the Name box
  }
  auto* state = reinterpret_cast<AddItemDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Some messages, such as WM_SETFONT, come before WM_INITDIALOG, when the slot is still null.
  if (state == nullptr) {
    return FALSE;
  }
  // BN_CLICKED is 0, so Enter and Esc, which arrive as IDOK and IDCANCEL with a zero high word,
  // pass as well, while edit box notices such as EN_CHANGE do not.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    Command(dialog, *state, LOWORD(wParam));
    return TRUE;
  }
  if (message == WM_CLOSE) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// Owned by the Configuration dialog, so that the latter cannot be ended while Add Item
// is open (its OK would otherwise end a dialog still waiting on this one).
void RunAddItemDialog(const ShellContext& context, HWND parent, ChooserConfig& config, AddItemMode mode,
                      std::size_t program) {
  AddItemDialog state{context, config, mode, program};
  // Returns only after EndDialog, which keeps the pointer to the local `state` valid for the
  // dialog's whole life.
  DialogBoxParamW(context.instance, MAKEINTRESOURCEW(IDD_ADD_ITEM), parent, AddItemDialogProc,
                  reinterpret_cast<LPARAM>(&state));
}

}  // namespace pickora
