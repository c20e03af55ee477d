/* Numeric ids of the Windows dialog's resources, read by the resource script and the C++ code
   alike (so in the C subset the resource compiler reads). The main dialog's controls keep the ids
   of app/control_ids.h. */
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MAIN_DIALOG 102
#define IDS_SOCKETS_INIT_FAILED 103
#define IDS_PANE_MESSAGE 104
#define IDS_PANE_TIME 105
#define IDI_APPLICATION_ICON 142
/* The About box's field that shows where the diagnostic log is kept. */
#define IDC_ABOUT_LOG_FILE 1100
/* The system menu's items: commands below 0xF000 with their low four bits clear. */
#define IDM_ABOUTBOX 0x0010
#define IDM_RECOVER 0x0020
/* Controls that nothing addresses. */
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
