// The rich edit control's vocabulary ("RichEdit20A"): its messages, notifications, styles
// and records (character ranges, character and paragraph formats, text ranges, link
// notices, streams). The window class itself is registered by forms/StdWindows.h.
//
// Character positions count characters: a GBK double-byte character is one position and
// so is the break at the end of a paragraph (one "\r" inside the control; WM_GETTEXT gives
// "\r\n").
#pragma once

#include "platform/Controls.h"
#include "platform/Message.h"
#include "platform/WinTypes.h"

#define RICHEDIT_CLASS "RichEdit20A"
#define RICHEDIT_CLASSA "RichEdit20A"

// ---- Styles ----
#define ES_SAVESEL 0x00008000u
#define ES_SUNKEN 0x00004000u
#define ES_DISABLENOSCROLL 0x00002000u
#define ES_NOOLEDRAGDROP 0x00000008u

// ---- Messages ----
#define EM_CANPASTE (WM_USER + 50)
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXLINEFROMCHAR (WM_USER + 54)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_FINDTEXT (WM_USER + 56)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETPARAFORMAT (WM_USER + 61)
#define EM_GETSELTEXT (WM_USER + 62)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_SELECTIONTYPE (WM_USER + 66)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETPARAFORMAT (WM_USER + 71)
#define EM_STREAMIN (WM_USER + 73)
#define EM_STREAMOUT (WM_USER + 74)
#define EM_GETTEXTRANGE (WM_USER + 75)
#define EM_SETOPTIONS (WM_USER + 77)
#define EM_GETOPTIONS (WM_USER + 78)
#define EM_REDO (WM_USER + 84)
#define EM_CANREDO (WM_USER + 85)
#define EM_AUTOURLDETECT (WM_USER + 91)
#define EM_GETAUTOURLDETECT (WM_USER + 92)
#define EM_GETTEXTLENGTHEX (WM_USER + 95)

// ---- Event mask (EM_SETEVENTMASK) ----
#define ENM_NONE 0x00000000u
#define ENM_CHANGE 0x00000001u
#define ENM_UPDATE 0x00000002u
#define ENM_SCROLL 0x00000004u
#define ENM_KEYEVENTS 0x00010000u
#define ENM_MOUSEEVENTS 0x00020000u
#define ENM_REQUESTRESIZE 0x00040000u
#define ENM_SELCHANGE 0x00080000u
#define ENM_PROTECTED 0x00200000u
#define ENM_LINK 0x04000000u

// ---- Notifications (WM_NOTIFY codes) ----
#define EN_MSGFILTER 0x0700u
#define EN_REQUESTRESIZE 0x0701u
#define EN_SELCHANGE 0x0702u
#define EN_PROTECTED 0x0704u
#define EN_LINK 0x070Bu

// ---- Options (EM_SETOPTIONS) ----
#define ECOOP_SET 0x0001u
#define ECOOP_OR 0x0002u
#define ECOOP_AND 0x0003u
#define ECOOP_XOR 0x0004u
#define ECO_AUTOVSCROLL 0x00000040u
#define ECO_AUTOHSCROLL 0x00000080u
#define ECO_NOHIDESEL 0x00000100u
#define ECO_READONLY 0x00000800u
#define ECO_WANTRETURN 0x00001000u
#define ECO_SAVESEL 0x00008000u

// ---- Character formats ----
#define SCF_DEFAULT 0x0000u
#define SCF_SELECTION 0x0001u
#define SCF_WORD 0x0002u
#define SCF_ALL 0x0004u

#define CFM_BOLD 0x00000001u
#define CFM_ITALIC 0x00000002u
#define CFM_UNDERLINE 0x00000004u
#define CFM_STRIKEOUT 0x00000008u
#define CFM_PROTECTED 0x00000010u
#define CFM_LINK 0x00000020u
#define CFM_SIZE 0x80000000u
#define CFM_COLOR 0x40000000u
#define CFM_FACE 0x20000000u
#define CFM_OFFSET 0x10000000u
#define CFM_CHARSET 0x08000000u

#define CFE_BOLD 0x0001u
#define CFE_ITALIC 0x0002u
#define CFE_UNDERLINE 0x0004u
#define CFE_STRIKEOUT 0x0008u
#define CFE_PROTECTED 0x0010u
#define CFE_LINK 0x0020u
#define CFE_AUTOCOLOR 0x40000000u

#define LF_FACESIZE 32

// yHeight is in twips (1/20 point).
struct CHARFORMAT {
  UINT cbSize;
  DWORD dwMask;
  DWORD dwEffects;
  LONG yHeight;
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  char szFaceName[LF_FACESIZE];
};
using CHARFORMATA = CHARFORMAT;
using CHARFORMAT2 = CHARFORMAT;

// ---- Paragraph formats ----
#define PFM_STARTINDENT 0x00000001u
#define PFM_RIGHTINDENT 0x00000002u
#define PFM_OFFSET 0x00000004u
#define PFM_ALIGNMENT 0x00000008u
#define PFM_NUMBERING 0x00000020u

#define PFA_LEFT 1
#define PFA_RIGHT 2
#define PFA_CENTER 3

#define MAX_TAB_STOPS 32

struct PARAFORMAT {
  UINT cbSize;
  DWORD dwMask;
  WORD wNumbering;
  WORD wEffects;
  LONG dxStartIndent;
  LONG dxRightIndent;
  LONG dxOffset;
  WORD wAlignment;
  short cTabCount;
  LONG rgxTabs[MAX_TAB_STOPS];
};
using PARAFORMAT2 = PARAFORMAT;

// ---- Ranges ----
struct CHARRANGE {
  LONG cpMin;
  LONG cpMax;  // -1 with cpMin 0: everything
};

// EM_GETTEXTRANGE: lpstrText receives the text of chrg (GBK, NUL-terminated; the caller's
// buffer holds at least the range's bytes and the NUL).
struct TEXTRANGE {
  CHARRANGE chrg;
  LPSTR lpstrText;
};
using TEXTRANGEA = TEXTRANGE;

// EN_LINK: the mouse message over a link, with the link's range.
struct ENLINK {
  NMHDR nmhdr;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  CHARRANGE chrg;
};

// EN_PROTECTED: a change that touches protected text; a non-zero answer refuses it.
struct ENPROTECTED {
  NMHDR nmhdr;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  CHARRANGE chrg;
};

// EN_SELCHANGE.
#define SEL_EMPTY 0x0000u
#define SEL_TEXT 0x0001u
struct SELCHANGE {
  NMHDR nmhdr;
  CHARRANGE chrg;
  WORD seltyp;
};

// ---- Streams (EM_STREAMIN, EM_STREAMOUT) ----
#define SF_TEXT 0x0001u
#define SF_RTF 0x0002u
#define SFF_SELECTION 0x8000u

// Called until it gives no more bytes (*transferred 0) or answers non-zero (an error).
using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR cookie, BYTE *buffer, LONG bytes, LONG *transferred);
struct EDITSTREAM {
  DWORD_PTR dwCookie;
  DWORD dwError;
  EDITSTREAMCALLBACK pfnCallback;
};

// EM_GETTEXTLENGTHEX.
#define GTL_DEFAULT 0u
#define GTL_USECRLF 1u
#define GTL_NUMCHARS 8u
#define GTL_NUMBYTES 16u
struct GETTEXTLENGTHEX {
  DWORD flags;
  UINT codepage;
};
