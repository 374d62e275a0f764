/* Popup menus, the clipboard and the save-file dialog, Win32's way. All run
 * on the thread that runs the windows. */
#ifndef PLATFORM_WIN32_MENU_H
#define PLATFORM_WIN32_MENU_H

#include "types.h"
#include "gdi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- popup menus ---- */
#define MF_STRING 0x0000
#define MF_UNCHECKED 0x0000
#define MF_ENABLED 0x0000
#define MF_BYCOMMAND 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_CHECKED 0x0008
#define MF_POPUP 0x0010
#define MF_SEPARATOR 0x0800
#define MF_BYPOSITION 0x0400
#define TPM_LEFTALIGN 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100

PLATFORM_API HMENU CreatePopupMenu(void);
/* MF_POPUP: id is the submenu, which the menu then owns. */
PLATFORM_API BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
/* The item's state before (MF_CHECKED or MF_UNCHECKED), or (DWORD)-1 when
 * there is no such item (submenus are searched by command). */
PLATFORM_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
PLATFORM_API int GetMenuItemCount(HMENU menu);
/* The menu and its submenus. */
PLATFORM_API BOOL DestroyMenu(HMENU menu);
/* Shows the menu at the screen point until an item is chosen or it is
 * dismissed. With TPM_RETURNCMD: the chosen item's id, 0 for none. Without:
 * nonzero, and a chosen item's WM_COMMAND (id, 0) is posted to owner. */
PLATFORM_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT *rect);

/* ---- clipboard: text only ---- */
#define CF_TEXT 1
/* FALSE while another window holds it open. */
PLATFORM_API BOOL OpenClipboard(HWND owner);
PLATFORM_API BOOL CloseClipboard(void);
PLATFORM_API BOOL EmptyClipboard(void);
/* CF_TEXT from a GlobalAlloc block of Latin-1 text: the system owns the block
 * from then on. Null when the clipboard is not open or the format is not
 * CF_TEXT. */
PLATFORM_API HANDLE SetClipboardData(UINT format, HANDLE memory);
/* The clipboard's text as a block it owns until it is closed; null when it
 * holds no text. */
PLATFORM_API HANDLE GetClipboardData(UINT format);

/* ---- the save-file dialog ---- */
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_PATHMUSTEXIST 0x00000800
#define FNERR_BUFFERTOOSMALL 0x3003

typedef struct tagOFNA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter; /* pairs of texts ("Text\0*.txt\0"), ended by an empty one */
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile; /* in: the name offered; out: the path chosen */
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPVOID lpfnHook;
    LPCSTR lpTemplateName;
    LPVOID pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEA, *LPOPENFILENAMEA;

/* Modal: TRUE with the path in lpstrFile; FALSE when cancelled
 * (CommDlgExtendedError 0) or when lpstrFile is too small
 * (FNERR_BUFFERTOOSMALL). */
PLATFORM_API BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
PLATFORM_API DWORD CommDlgExtendedError(void);

#ifdef __cplusplus
}
#endif

#endif
