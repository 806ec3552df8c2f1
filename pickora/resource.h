// Resource numbers of pickora.exe.
#pragma once

// Plain integer macros, which C++ code and a resource script can both use; no value is repeated,
// and the controls of the two dialogs share one range, 1002 to 1021, in which 1003 is left out.
#define IDI_PICKORA 107
#define IDS_APP_TITLE 103
#define IDS_WINDOW_CLASS 109

#define IDD_CONFIGURATION 130
#define IDD_ADD_ITEM 131

// Configuration dialog
#define IDC_ASSOCIATIONS 1002
#define IDC_TYPES 1004
#define IDC_ADD_TYPE 1005
#define IDC_REMOVE_TYPE 1006
#define IDC_ADD_PROGRAM 1007
#define IDC_UNLINK 1008
#define IDC_MOVE_UP 1009
#define IDC_MOVE_DOWN 1010
#define IDC_PROGRAMS 1011
#define IDC_REMOVE_PROGRAM 1012
#define IDC_LINK 1013
#define IDC_EDIT_PROGRAM 1014
#define IDC_TOGGLE_DEFAULT 1015

// Add Item dialog
#define IDC_NAME 1016
#define IDC_PATH 1017
#define IDC_BROWSE 1018
#define IDC_PATH_LABEL 1019
#define IDC_ABSOLUTE 1020
#define IDC_RELATIVE 1021
