// The list controls' vocabulary: list box, combo box, list view with its header, and tree
// view: class names, styles, messages, notification codes and the records that travel with
// them. The window classes themselves are written in forms/ (forms/StdWindows.h).
//
// Image lists: TVM_SETIMAGELIST takes the class library's TImageList (forms/TImageList.h)
// as its handle.
#pragma once

#include <cstdint>

#include "platform/Controls.h"
#include "platform/Message.h"
#include "platform/WinTypes.h"
#include "platform/Window.h"

// ---- Class names ----
#define WC_LISTBOX "LISTBOX"
#define WC_COMBOBOX "COMBOBOX"
#define WC_COMBOLBOX "ComboLBox"  // the drop-down list of a combo box (a popup list box)
#define WC_LISTVIEW "SysListView32"
#define WC_HEADER "SysHeader32"
#define WC_TREEVIEW "SysTreeView32"

// ---- List boxes ----
#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u
#define LBS_NOREDRAW 0x0004u
#define LBS_MULTIPLESEL 0x0008u
#define LBS_OWNERDRAWFIXED 0x0010u
#define LBS_OWNERDRAWVARIABLE 0x0020u
#define LBS_HASSTRINGS 0x0040u
#define LBS_USETABSTOPS 0x0080u
#define LBS_NOINTEGRALHEIGHT 0x0100u
#define LBS_MULTICOLUMN 0x0200u
#define LBS_WANTKEYBOARDINPUT 0x0400u
#define LBS_EXTENDEDSEL 0x0800u
#define LBS_DISABLENOSCROLL 0x1000u
#define LBS_NODATA 0x2000u
#define LBS_NOSEL 0x4000u
// The two LBS_ flags give 0x0003; the WS_ flags are general window styles sharing the same style
// word.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

// These are the Win32 numbers, gaps included (0x018C is followed by 0x018E). A new entry takes its
// Win32 number, not the next free one.
#define LB_ADDSTRING 0x0180u
#define LB_INSERTSTRING 0x0181u
#define LB_DELETESTRING 0x0182u
#define LB_SELITEMRANGEEX 0x0183u
#define LB_RESETCONTENT 0x0184u
#define LB_SETSEL 0x0185u
#define LB_SETCURSEL 0x0186u
#define LB_GETSEL 0x0187u
#define LB_GETCURSEL 0x0188u
#define LB_GETTEXT 0x0189u
#define LB_GETTEXTLEN 0x018Au
#define LB_GETCOUNT 0x018Bu
#define LB_SELECTSTRING 0x018Cu
#define LB_GETTOPINDEX 0x018Eu
#define LB_FINDSTRING 0x018Fu
#define LB_GETSELCOUNT 0x0190u
#define LB_GETSELITEMS 0x0191u
#define LB_GETHORIZONTALEXTENT 0x0193u
#define LB_SETHORIZONTALEXTENT 0x0194u
#define LB_SETTOPINDEX 0x0197u
#define LB_GETITEMRECT 0x0198u
#define LB_GETITEMDATA 0x0199u
#define LB_SETITEMDATA 0x019Au
#define LB_SELITEMRANGE 0x019Bu
#define LB_SETANCHORINDEX 0x019Cu
#define LB_GETANCHORINDEX 0x019Du
#define LB_SETCARETINDEX 0x019Eu
#define LB_GETCARETINDEX 0x019Fu
#define LB_SETITEMHEIGHT 0x01A0u
#define LB_GETITEMHEIGHT 0x01A1u
#define LB_FINDSTRINGEXACT 0x01A2u
#define LB_INITSTORAGE 0x01A8u
#define LB_ITEMFROMPOINT 0x01A9u

// 0 is also the index of the first item, so for messages that return an index, compare with LB_ERR
// instead of testing for zero.
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

// A notification code travels in the high 16 bits of WM_COMMAND's wParam, so -2 arrives there as
// 0xFFFE unless it is read as a signed word.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// ---- Combo boxes ----
#define CBS_SIMPLE 0x0001u
#define CBS_DROPDOWN 0x0002u
// The type is a two-bit number, not two flags: 3 contains the bit of CBS_DROPDOWN. Mask with
// CBS_TYPEMASK and compare; a bare test for CBS_DROPDOWN also matches a drop-down list.
#define CBS_DROPDOWNLIST 0x0003u
#define CBS_TYPEMASK 0x0003u
// The owner-draw bits equal their LBS_ namesakes, but the others do not: 0x0040 is CBS_AUTOHSCROLL
// here and LBS_HASSTRINGS there, so styles cannot be passed from combo box to list box unchanged.
#define CBS_OWNERDRAWFIXED 0x0010u
#define CBS_OWNERDRAWVARIABLE 0x0020u
#define CBS_AUTOHSCROLL 0x0040u
#define CBS_SORT 0x0100u
#define CBS_HASSTRINGS 0x0200u
#define CBS_NOINTEGRALHEIGHT 0x0400u
#define CBS_DISABLENOSCROLL 0x0800u
#define CBS_UPPERCASE 0x2000u
#define CBS_LOWERCASE 0x4000u

// There is no fixed distance to the matching LB_ messages: CB_ADDSTRING is 0x3D below
// LB_ADDSTRING, CB_DELETESTRING 0x3E below LB_DELETESTRING. Forwarding to the list needs a mapping
// per message.
#define CB_GETEDITSEL 0x0140u
#define CB_LIMITTEXT 0x0141u
#define CB_SETEDITSEL 0x0142u
#define CB_ADDSTRING 0x0143u
#define CB_DELETESTRING 0x0144u
#define CB_GETCOUNT 0x0146u
#define CB_GETCURSEL 0x0147u
#define CB_GETLBTEXT 0x0148u
#define CB_GETLBTEXTLEN 0x0149u
#define CB_INSERTSTRING 0x014Au
#define CB_RESETCONTENT 0x014Bu
#define CB_FINDSTRING 0x014Cu
#define CB_SELECTSTRING 0x014Du
#define CB_SETCURSEL 0x014Eu
#define CB_SHOWDROPDOWN 0x014Fu
#define CB_GETITEMDATA 0x0150u
#define CB_SETITEMDATA 0x0151u
#define CB_GETDROPPEDCONTROLRECT 0x0152u
#define CB_SETITEMHEIGHT 0x0153u
#define CB_GETITEMHEIGHT 0x0154u
#define CB_SETEXTENDEDUI 0x0155u
#define CB_GETEXTENDEDUI 0x0156u
#define CB_GETDROPPEDSTATE 0x0157u
#define CB_FINDSTRINGEXACT 0x0158u
#define CB_GETTOPINDEX 0x015Bu
#define CB_SETTOPINDEX 0x015Cu
#define CB_GETDROPPEDWIDTH 0x015Fu
#define CB_SETDROPPEDWIDTH 0x0160u
#define CB_INITSTORAGE 0x0161u
#define CB_GETCOMBOBOXINFO 0x0164u
// These two lie far outside the 0x0140 to 0x0164 block, so a range test on that block misses them.
#define CB_SETMINVISIBLE 0x1701u
#define CB_GETMINVISIBLE 0x1702u

#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

// The numbering differs from the list box's: 3 is CBN_SETFOCUS here but LBN_SELCANCEL there, and
// -1 stands where LBN_ERRSPACE is -2. A handler must know which kind of control sent the code.
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// The combo box's face drawn by its owner (DRAWITEMSTRUCT::itemState).
#define ODS_COMBOBOXEDIT 0x1000u

#define STATE_SYSTEM_PRESSED 0x00000008u
#define STATE_SYSTEM_INVISIBLE 0x00008000u

// CB_GETCOMBOBOXINFO: the parts of a combo box in its client coordinates and its windows.
// cbSize is set by the caller (52 in the 32-bit layout programs were written against; any
// size is accepted, the record is the caller's).
struct COMBOBOXINFO {
  DWORD cbSize;
  RECT rcItem;    // the edit or the face
  RECT rcButton;  // the drop-down button
  DWORD stateButton;  // 0, STATE_SYSTEM_PRESSED, or STATE_SYSTEM_INVISIBLE (no button)
  HWND hwndCombo;
  HWND hwndItem;  // the edit (drop-down style) or the combo box itself
  HWND hwndList;  // the drop-down list
};
using PCOMBOBOXINFO = COMBOBOXINFO *;

// ---- Custom drawing (NM_CUSTOMDRAW) ----
#define NM_CUSTOMDRAW (NM_FIRST - 12u)

// The low values 1 to 4 are numbers, not flags (3 is not 1 and 2 together), while CDDS_ITEM and
// CDDS_SUBITEM are bits added to them. Compare the whole stage: an item's prepaint is 0x00010001,
// a subitem's 0x00030001.
#define CDDS_PREPAINT 0x00000001u
#define CDDS_POSTPAINT 0x00000002u
#define CDDS_PREERASE 0x00000003u
#define CDDS_POSTERASE 0x00000004u
#define CDDS_ITEM 0x00010000u
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000u

#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
// Same value as CDRF_NOTIFYITEMDRAW; the stage being answered tells them apart. Returned for
// CDDS_PREPAINT it asks for items, for CDDS_ITEMPREPAINT it asks for subitems.
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDRF_NOTIFYPOSTERASE 0x00000040

#define CDIS_SELECTED 0x0001u
#define CDIS_GRAYED 0x0002u
#define CDIS_DISABLED 0x0004u
#define CDIS_CHECKED 0x0008u
#define CDIS_FOCUS 0x0010u
#define CDIS_DEFAULT 0x0020u
#define CDIS_HOT 0x0040u

// The NMHDR comes first, here and in the other NM records below, so WM_NOTIFY's pointer can be
// read as an NMHDR and cast to the full record once the code is known.
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;  // the item's index (list view) or handle (tree view)
  UINT uItemState;       // CDIS_ flags
  LPARAM lItemlParam;
};
using LPNMCUSTOMDRAW = NMCUSTOMDRAW *;

// ---- Header ----
#define HDS_HORZ 0x0000u
#define HDS_BUTTONS 0x0002u
#define HDS_HOTTRACK 0x0004u
#define HDS_HIDDEN 0x0008u
#define HDS_DRAGDROP 0x0040u
#define HDS_FULLDRAG 0x0080u

// Header, list view (0x1000) and tree view (0x1100) messages start 0x100 apart, so an offset has
// to stay below 0x100 to keep out of the next block.
#define HDM_FIRST 0x1200u
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_INSERTITEM (HDM_FIRST + 1)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEM (HDM_FIRST + 3)
#define HDM_SETITEM (HDM_FIRST + 4)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
// An index names an item, an order is its place from the left. With the order array {2, 0, 1},
// item 2 stands leftmost and order 0 maps to index 2.
#define HDM_ORDERTOINDEX (HDM_FIRST + 15)
#define HDM_GETORDERARRAY (HDM_FIRST + 17)
#define HDM_SETORDERARRAY (HDM_FIRST + 18)

#define HDI_WIDTH 0x0001u
// One bit for both, because HDITEM has a single cxy field for the item's extent.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002u
#define HDI_FORMAT 0x0004u
#define HDI_LPARAM 0x0008u
#define HDI_ORDER 0x0080u

#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
// The alignment is a two-bit number beside the HDF_STRING bit: 0x4002 masked with 0x0003 gives
// HDF_CENTER.
#define HDF_JUSTIFYMASK 0x0003
#define HDF_STRING 0x4000

#define HHT_NOWHERE 0x0001u
#define HHT_ONHEADER 0x0002u
#define HHT_ONDIVIDER 0x0004u

// Unsigned arithmetic wraps on purpose: with a 32-bit unsigned int, 0u - 300u is 0xFFFFFED4. Later
// codes count downwards, so HDN_ITEMCLICK stands for -302.
#define HDN_FIRST (0u - 300u)
#define HDN_ITEMCHANGING (HDN_FIRST - 0u)
#define HDN_ITEMCHANGED (HDN_FIRST - 1u)
#define HDN_ITEMCLICK (HDN_FIRST - 2u)
#define HDN_DIVIDERDBLCLICK (HDN_FIRST - 5u)
#define HDN_BEGINTRACK (HDN_FIRST - 6u)
#define HDN_ENDTRACK (HDN_FIRST - 7u)
#define HDN_TRACK (HDN_FIRST - 8u)
#define HDN_BEGINDRAG (HDN_FIRST - 10u)
#define HDN_ENDDRAG (HDN_FIRST - 11u)

struct HDITEM {
  // HDI_ flags naming the fields that count in this call; the others are not to be relied on.
  UINT mask;
  int cxy;  // width
  LPSTR pszText;
  void *hbm;
  // Room in pszText when the text is being read back; not needed when it is being set.
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;  // place from the left
};
using LPHDITEM = HDITEM *;

struct HDLAYOUT {
  RECT *prc;         // in: the parent's area; out: what is left below the header
  WINDOWPOS *pwpos;  // out: the header's place
};
using LPHDLAYOUT = HDLAYOUT *;

struct HDHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
};

struct NMHEADER {
  NMHDR hdr;
  int iItem;
  int iButton;
  HDITEM *pitem;
};
using LPNMHEADER = NMHEADER *;

// ---- List view ----
#define LVS_ICON 0x0000u
// The view is a two-bit number like the combo box type: LVS_LIST (3) contains the LVS_REPORT bit,
// so mask with LVS_TYPEMASK before comparing.
#define LVS_REPORT 0x0001u
#define LVS_SMALLICON 0x0002u
#define LVS_LIST 0x0003u
#define LVS_TYPEMASK 0x0003u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_SHAREIMAGELISTS 0x0040u
#define LVS_NOLABELWRAP 0x0080u
#define LVS_EDITLABELS 0x0200u
#define LVS_OWNERDRAWFIXED 0x0400u
#define LVS_NOSCROLL 0x2000u
#define LVS_NOCOLUMNHEADER 0x4000u
#define LVS_NOSORTHEADER 0x8000u

// These travel through LVM_SETEXTENDEDLISTVIEWSTYLE, not in the window style, where the same bits
// mean other things: 0x0001 is LVS_REPORT there.
#define LVS_EX_GRIDLINES 0x00000001u
#define LVS_EX_HEADERDRAGDROP 0x00000010u
#define LVS_EX_FULLROWSELECT 0x00000020u
#define LVS_EX_FLATSB 0x00000100u

#define LVM_FIRST 0x1000u
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEM (LVM_FIRST + 5)
#define LVM_SETITEM (LVM_FIRST + 6)
#define LVM_INSERTITEM (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_GETCOLUMN (LVM_FIRST + 25)
#define LVM_SETCOLUMN (LVM_FIRST + 26)
#define LVM_INSERTCOLUMN (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXT (LVM_FIRST + 45)
#define LVM_SETITEMTEXT (LVM_FIRST + 46)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_SETCOLUMNORDERARRAY (LVM_FIRST + 58)
#define LVM_GETCOLUMNORDERARRAY (LVM_FIRST + 59)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)

#define LVIF_TEXT 0x0001u
#define LVIF_IMAGE 0x0002u
#define LVIF_PARAM 0x0004u
#define LVIF_STATE 0x0008u

#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u

// Zero sets no condition, so it cannot be tested as a bit. LVNI_FOCUSED and LVNI_SELECTED equal
// the LVIS_ bits of the same names.
#define LVNI_ALL 0x0000u
#define LVNI_FOCUSED 0x0001u
#define LVNI_SELECTED 0x0002u
#define LVNI_ABOVE 0x0100u
#define LVNI_BELOW 0x0200u

// In Win32 the caller puts one of these into the RECT's left field before LVM_GETITEMRECT, which
// then overwrites it with the result.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

// Not interchangeable with the LVIF_ flags: text is 0x0004 for a column but 0x0001 for an item.
#define LVCF_FMT 0x0001u
#define LVCF_WIDTH 0x0002u
#define LVCF_TEXT 0x0004u
#define LVCF_SUBITEM 0x0008u
#define LVCF_ORDER 0x0020u

// The alignment values equal the HDF_ ones, so a column's alignment bits also fit its header item.
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVCFMT_JUSTIFYMASK 0x0003

#define LVHT_NOWHERE 0x0001u
#define LVHT_ONITEMICON 0x0002u
#define LVHT_ONITEMLABEL 0x0004u
// Covers icon (0x02), label (0x04) and bit 0x08, which is LVHT_ABOVE as well. A non-zero test
// against this mask is therefore also true for a point above the list, so look at iItem too.
#define LVHT_ONITEM 0x000Eu
#define LVHT_ABOVE 0x0008u
#define LVHT_BELOW 0x0010u

// A COLORREF colour keeps its top byte zero, so neither of these two markers can be mistaken for
// one.
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u

// Starts at -100, clear of the header's codes from -300 and the tree view's from -400, so one
// WM_NOTIFY handler can tell them apart by code alone.
#define LVN_FIRST (0u - 100u)
#define LVN_ITEMCHANGING (LVN_FIRST - 0u)
#define LVN_ITEMCHANGED (LVN_FIRST - 1u)
#define LVN_INSERTITEM (LVN_FIRST - 2u)
#define LVN_DELETEITEM (LVN_FIRST - 3u)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4u)
#define LVN_COLUMNCLICK (LVN_FIRST - 8u)
#define LVN_KEYDOWN (LVN_FIRST - 55u)

struct LVITEM {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  // Selects which bits of state count. Setting state 0x0002 with stateMask 0x0003 selects the item
  // and clears its focus; with stateMask 0x0002 the focus is left alone.
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};
using LPLVITEM = LVITEM *;

struct LVCOLUMN {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  // Column 0 shows the item itself; higher numbers are its subitems. The place on screen is
  // iOrder, which can differ.
  int iSubItem;
  int iImage;
  int iOrder;
};
using LPLVCOLUMN = LVCOLUMN *;

struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  // Compare with uOldState to see what changed: old 0 and new LVIS_SELECTED means the item was
  // just selected. The pair has meaning only when uChanged has LVIF_STATE.
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;  // LVIF_ flags
  POINT ptAction;
  LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW *;

struct NMLVCUSTOMDRAW {
  // Must stay first: the control sends a plain NMCUSTOMDRAW pointer, which a list view's handler
  // widens to this record to set the colours.
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
};
using LPNMLVCUSTOMDRAW = NMLVCUSTOMDRAW *;

struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

// NM_CLICK, NM_DBLCLK, NM_RCLICK of a list view: the row and column under the pointer.
struct NMITEMACTIVATE {
  // The fields up to lParam repeat NMLISTVIEW in the same order; only uKeyFlags is added.
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};

// ---- Tree view ----
#define TVS_HASBUTTONS 0x0001u
#define TVS_HASLINES 0x0002u
#define TVS_LINESATROOT 0x0004u
#define TVS_EDITLABELS 0x0008u
#define TVS_DISABLEDRAGDROP 0x0010u
#define TVS_SHOWSELALWAYS 0x0020u
#define TVS_FULLROWSELECT 0x1000u

// Left incomplete here, so users of this header can hold and compare an item handle but not look
// inside it.
struct TREEITEM;
using HTREEITEM = TREEITEM *;
// These four are reserved values, not addresses: compare with them before following an HTREEITEM.
// Going through intptr_t extends the sign to pointer width, so TVI_ROOT is 0xFFFF0000 in 32 bits
// and 0xFFFFFFFFFFFF0000 in 64.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFD)))

#define TVM_FIRST 0x1100u
#define TVM_INSERTITEM (TVM_FIRST + 0)
#define TVM_DELETEITEM (TVM_FIRST + 1)
#define TVM_EXPAND (TVM_FIRST + 2)
#define TVM_GETITEMRECT (TVM_FIRST + 4)
#define TVM_GETCOUNT (TVM_FIRST + 5)
#define TVM_GETINDENT (TVM_FIRST + 6)
#define TVM_SETINDENT (TVM_FIRST + 7)
#define TVM_GETIMAGELIST (TVM_FIRST + 8)
#define TVM_SETIMAGELIST (TVM_FIRST + 9)
#define TVM_GETNEXTITEM (TVM_FIRST + 10)
#define TVM_SELECTITEM (TVM_FIRST + 11)
#define TVM_GETITEM (TVM_FIRST + 12)
#define TVM_SETITEM (TVM_FIRST + 13)
#define TVM_GETVISIBLECOUNT (TVM_FIRST + 16)
#define TVM_HITTEST (TVM_FIRST + 17)
#define TVM_ENSUREVISIBLE (TVM_FIRST + 20)
#define TVM_SETITEMHEIGHT (TVM_FIRST + 27)
#define TVM_GETITEMHEIGHT (TVM_FIRST + 28)

#define TVSIL_NORMAL 0

// Text, image, param and state have the same bits as their LVIF_ namesakes; the flags from 0x0010
// on belong to the tree view.
#define TVIF_TEXT 0x0001u
#define TVIF_IMAGE 0x0002u
#define TVIF_PARAM 0x0004u
#define TVIF_STATE 0x0008u
#define TVIF_HANDLE 0x0010u
#define TVIF_SELECTEDIMAGE 0x0020u
#define TVIF_CHILDREN 0x0040u

#define TVIS_SELECTED 0x0002u
#define TVIS_EXPANDED 0x0020u

#define TVE_COLLAPSE 0x0001u
#define TVE_EXPAND 0x0002u
// Equal to TVE_COLLAPSE and TVE_EXPAND together, so compare the action with == rather than testing
// bits.
#define TVE_TOGGLE 0x0003u

#define TVGN_ROOT 0x0000u
#define TVGN_NEXT 0x0001u
#define TVGN_PREVIOUS 0x0002u
#define TVGN_PARENT 0x0003u
#define TVGN_CHILD 0x0004u
#define TVGN_FIRSTVISIBLE 0x0005u
#define TVGN_NEXTVISIBLE 0x0006u
#define TVGN_PREVIOUSVISIBLE 0x0007u
// The selected item. TVM_GETNEXTITEM reads it with this code, and TVM_SELECTITEM takes the same
// code to change it.
#define TVGN_CARET 0x0009u
#define TVGN_LASTVISIBLE 0x000Au

#define TVC_UNKNOWN 0x0000u
// Shares the value 1 with TVE_COLLAPSE, so NMTREEVIEW's action can be read only together with the
// notification code.
#define TVC_BYMOUSE 0x0001u
#define TVC_BYKEYBOARD 0x0002u

#define TVHT_NOWHERE 0x0001u
#define TVHT_ONITEMICON 0x0002u
#define TVHT_ONITEMLABEL 0x0004u
// Icon or label only (0x0006). The indent, the button and the space to the right have bits of
// their own and do not count as a hit on the item.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL)
#define TVHT_ONITEMINDENT 0x0008u
#define TVHT_ONITEMBUTTON 0x0010u
#define TVHT_ONITEMRIGHT 0x0020u

#define TVN_FIRST (0u - 400u)
// In Win32 the "ING" codes come before the change, and a non-zero answer refuses it; the "ED"
// codes come after it.
#define TVN_SELCHANGING (TVN_FIRST - 1u)
#define TVN_SELCHANGED (TVN_FIRST - 2u)
#define TVN_ITEMEXPANDING (TVN_FIRST - 5u)
#define TVN_ITEMEXPANDED (TVN_FIRST - 6u)
#define TVN_DELETEITEM (TVN_FIRST - 9u)
#define TVN_KEYDOWN (TVN_FIRST - 12u)

struct TVITEM {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  // Non-zero lets an item show its button before any child exists, so children can be added when
  // it is first expanded.
  int cChildren;
  LPARAM lParam;
};
using LPTVITEM = TVITEM *;

struct TVINSERTSTRUCT {
  HTREEITEM hParent;
  // A sibling to follow, or TVI_FIRST, TVI_LAST or TVI_SORT; TVI_ROOT belongs in hParent.
  HTREEITEM hInsertAfter;
  TVITEM item;
};
using LPTVINSERTSTRUCT = TVINSERTSTRUCT *;

struct TVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
};

struct NMTREEVIEW {
  NMHDR hdr;
  UINT action;  // TVC_ (selection) or TVE_ (expansion)
  // For a selection change, the item losing the selection, with itemNew the one gaining it. For an
  // expansion, itemNew is the item concerned.
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag;
};
using LPNMTREEVIEW = NMTREEVIEW *;

// Has the same fields as NMLVKEYDOWN, but arrives with TVN_KEYDOWN (-412) instead of LVN_KEYDOWN
// (-155).
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
