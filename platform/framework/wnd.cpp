// CWnd and the control classes: each call reads or changes the window's model and tells the presenter.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "framework/window_internal.h"
#include "omraplatform/gdi.h"
#include "omraplatform/presenter.h"
#include "omraplatform/window_model.h"
#include "omraplatform/wnd.h"

using omra::Change;
using omra::detail::changed;

namespace {

// The screen position of a window's client area.
POINT client_origin(HWND w) {
  // A dialog's rect is on the screen and its client area is inset by its frame. A control's rect
  // is relative to its parent's client area, so origins add up along the parent chain. Example: a
  // dialog at (100,50) with frame left 3 and top 22 has its client at (103,72), so a control at
  // (10,5) inside it starts at (113,77).
  if (w->is_dialog) return {w->rect.left + w->frame.left, w->rect.top + w->frame.top};
  POINT origin = w->parent ? client_origin(w->parent) : POINT{0, 0};
  return {origin.x + w->rect.left, origin.y + w->rect.top};
}

// The object GetDlgItem hands out for a window nobody attached an object to: the class of its kind.
CWnd *make_temporary(HWND w) {
  // Push buttons, check boxes, radio buttons and group boxes get a CButton. Static, icon and any
  // other kind get a CStatic.
  if (w->is_dialog) return new CWnd;
  switch (w->kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::GroupBox: return new CButton;
    case ControlKind::Edit: return new CEdit;
    case ControlKind::ListView: return new CListCtrl;
    case ControlKind::Tab: return new CTabCtrl;
    case ControlKind::Static:
    case ControlKind::Icon: break;
  }
  return new CStatic;
}

bool is_edit(HWND w) { return w && !w->is_dialog && w->kind == ControlKind::Edit; }

}  // namespace

CWnd::~CWnd() {
  // Clears the window's back pointer only while it still points here. Destroying an object that
  // was detached or replaced leaves the window alone.
  if (m_hWnd && m_hWnd->attached == this) m_hWnd->attached = nullptr;
}

// An attached object wins. Otherwise a temporary of the window's kind is made once and kept in the
// window, so repeated calls return the same pointer, and callers must not delete it.
CWnd *CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (hwnd->attached) return hwnd->attached;
  if (!hwnd->temporary) {
    hwnd->temporary.reset(make_temporary(hwnd));
    hwnd->temporary->m_hWnd = hwnd;
  }
  return hwnd->temporary.get();
}

CWnd *CWnd::GetDlgItem(int id) const {
  // A missing id gives null, because FromHandle returns null for a null window.
  return m_hWnd ? FromHandle(omra::detail::find_child(m_hWnd, id)) : nullptr;
}

int CWnd::GetDlgCtrlID() const { return m_hWnd ? m_hWnd->id : 0; }
CWnd *CWnd::GetParent() const { return m_hWnd ? FromHandle(m_hWnd->parent) : nullptr; }
DWORD CWnd::GetStyle() const { return m_hWnd ? m_hWnd->style : 0; }

// Any command but SW_HIDE shows the window. Returns the previous visible flag, and reports only
// when that flag changes.
BOOL CWnd::ShowWindow(int command) {
  if (!m_hWnd) return FALSE;
  BOOL was = m_hWnd->visible;
  bool now = command != SW_HIDE;
  if (m_hWnd->visible != now) {
    m_hWnd->visible = now;
    changed(m_hWnd, Change::Visible);
  }
  return was;
}

BOOL CWnd::IsWindowVisible() const {
  if (!m_hWnd) return FALSE;
  // A control also needs its parent visible, but only one level up. A dialog ignores its parent.
  return m_hWnd->visible && (!m_hWnd->parent || m_hWnd->is_dialog || m_hWnd->parent->visible);
}

// Returns whether the window was disabled before the call, and reports only on a real change.
BOOL CWnd::EnableWindow(BOOL enable) {
  if (!m_hWnd) return FALSE;
  BOOL was_disabled = !m_hWnd->enabled;
  if (m_hWnd->enabled != (enable != FALSE)) {
    m_hWnd->enabled = enable != FALSE;
    changed(m_hWnd, Change::Enabled);
  }
  return was_disabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_hWnd && m_hWnd->enabled; }

// Reports Text even when the text is unchanged, and null becomes empty.
void CWnd::SetWindowText(LPCTSTR text) {
  if (!m_hWnd) return;
  m_hWnd->text = text ? text : "";
  changed(m_hWnd, Change::Text);
  // An edit control reports every text set into it, as a single-line Win32 edit does.
  if (is_edit(m_hWnd)) omra::detail::notify(m_hWnd, EN_CHANGE);
}

// Copies at most max - 1 characters and always terminates when max is positive. With max 4 and
// text "Hello", it writes "Hel" and returns 3.
int CWnd::GetWindowText(LPTSTR buffer, int max) const {
  if (!buffer || max <= 0) return 0;
  buffer[0] = '\0';
  if (!m_hWnd) return 0;
  size_t n = std::min(m_hWnd->text.size(), static_cast<size_t>(max) - 1);
  std::memcpy(buffer, m_hWnd->text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

void CWnd::GetWindowText(CString &text) const { text = m_hWnd ? m_hWnd->text.c_str() : ""; }
int CWnd::GetWindowTextLength() const { return m_hWnd ? static_cast<int>(m_hWnd->text.size()) : 0; }

void CWnd::SetDlgItemText(int id, LPCTSTR text) {
  if (CWnd *item = GetDlgItem(id)) item->SetWindowText(text);
}

// Empties text first, so a missing id gives an empty string and 0.
int CWnd::GetDlgItemText(int id, CString &text) const {
  text.Empty();
  if (CWnd *item = GetDlgItem(id)) item->GetWindowText(text);
  return text.GetLength();
}

void CWnd::CheckDlgButton(int id, UINT check) {
  if (auto *button = static_cast<CButton *>(GetDlgItem(id))) button->SetCheck(static_cast<int>(check));
}

// Reads the model directly, so no temporary object is made. A missing id reads as 0.
UINT CWnd::IsDlgButtonChecked(int id) const {
  HWND w = m_hWnd ? omra::detail::find_child(m_hWnd, id) : nullptr;
  return w ? static_cast<UINT>(w->check) : 0;
}

// Goes by id range, not by radio group. Every direct child whose id lies between first_id and
// last_id inclusive is set, whatever its kind. Only changes are reported, and no BN_CLICKED is
// sent.
void CWnd::CheckRadioButton(int first_id, int last_id, int check_id) {
  if (!m_hWnd) return;
  for (auto &child : m_hWnd->children) {
    if (child->id < first_id || child->id > last_id) continue;
    int check = child->id == check_id ? BST_CHECKED : BST_UNCHECKED;
    if (child->check != check) {
      child->check = check;
      changed(child.get(), Change::Check);
    }
  }
}

// Focusing a dialog clears the focus inside it. Returns the object of the previous focus, or null
// when nothing had focus.
CWnd *CWnd::SetFocus() {
  if (!m_hWnd) return nullptr;
  HWND dialog = omra_dialog_of(m_hWnd);
  if (!dialog) return nullptr;
  HWND previous = dialog->focus;
  omra::detail::set_focus(dialog, m_hWnd->is_dialog ? nullptr : m_hWnd);
  return FromHandle(previous);
}

// Looks only at the innermost dialog. When nothing inside it has focus, the dialog itself is
// returned.
CWnd *CWnd::GetFocus() {
  HWND dialog = omra::InnermostDialog();
  return dialog ? FromHandle(dialog->focus ? dialog->focus : dialog) : nullptr;
}

// Sets the flag and reports Foreground every time. Nothing here clears the flag.
BOOL CWnd::SetForegroundWindow() {
  HWND dialog = omra_dialog_of(m_hWnd);
  if (!dialog) return FALSE;
  dialog->foreground = true;
  changed(dialog, Change::Foreground);
  return TRUE;
}

// Only dialogs move. The dialog is centred over the alternate's dialog, else its parent, else the
// screen, and clamped to non-negative coordinates. Example: a 200 by 100 dialog on a 1024 by 768
// screen lands at (412,334).
void CWnd::CenterWindow(CWnd *alternate) {
  if (!m_hWnd || !m_hWnd->is_dialog) return;
  RECT around{};
  HWND other = alternate ? omra_dialog_of(alternate->m_hWnd) : m_hWnd->parent;
  if (other && other != m_hWnd) {
    around = other->rect;
  } else {
    SIZE screen = omra::GetPresenter()->ScreenSize();
    around = {0, 0, screen.cx, screen.cy};
  }
  LONG width = m_hWnd->rect.right - m_hWnd->rect.left;
  LONG height = m_hWnd->rect.bottom - m_hWnd->rect.top;
  LONG left = around.left + (around.right - around.left - width) / 2;
  LONG top = around.top + (around.bottom - around.top - height) / 2;
  MoveWindow(std::max<LONG>(left, 0), std::max<LONG>(top, 0), width, height);
}

// The result is zeroed first, so a detached object yields an empty rect. A control's rect is
// shifted from its parent's client space into screen coordinates.
void CWnd::GetWindowRect(LPRECT rect) const {
  if (!rect) return;
  *rect = {};
  if (!m_hWnd) return;
  if (m_hWnd->is_dialog) {
    *rect = m_hWnd->rect;
    return;
  }
  POINT origin = m_hWnd->parent ? client_origin(m_hWnd->parent) : POINT{0, 0};
  *rect = {origin.x + m_hWnd->rect.left, origin.y + m_hWnd->rect.top, origin.x + m_hWnd->rect.right,
           origin.y + m_hWnd->rect.bottom};
}

// Left and top stay zero. Width and height lose the frame and are clamped at zero. Example: a
// dialog 300 wide with frame 3 on each side gives 294.
void CWnd::GetClientRect(LPRECT rect) const {
  if (!rect) return;
  *rect = {};
  if (!m_hWnd) return;
  const RECT &r = m_hWnd->rect;
  RECT f = m_hWnd->frame;
  if (!m_hWnd->is_dialog) {
    // A control's border and scroll bar are the presenter's to know.
    HWND dialog = m_hWnd->parent;
    // Without a live view, the model's own frame is used.
    if (dialog && dialog->presenter && dialog->has_view) {
      omra::Frame control = dialog->presenter->ControlFrame(m_hWnd);
      f = {control.left, control.top, control.right, control.bottom};
    }
  }
  rect->right = std::max<LONG>(0, r.right - r.left - f.left - f.right);
  rect->bottom = std::max<LONG>(0, r.bottom - r.top - f.top - f.bottom);
}

// The repaint flag is ignored, and Rect is always reported. Coordinates are screen ones for a
// dialog and parent-client ones for a control, matching client_origin.
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  if (!m_hWnd) return;
  m_hWnd->rect = {x, y, x + width, y + height};
  changed(m_hWnd, Change::Rect);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

// Subtracts this window's client origin, so (120,80) on screen becomes (7,3) in a client area at
// (113,77).
void CWnd::ScreenToClient(POINT *point) const {
  if (!point || !m_hWnd) return;
  POINT origin = client_origin(m_hWnd);
  point->x -= origin.x;
  point->y -= origin.y;
}

void CWnd::ScreenToClient(LPRECT rect) const {
  if (!rect || !m_hWnd) return;
  POINT origin = client_origin(m_hWnd);
  rect->left -= origin.x;
  rect->right -= origin.x;
  rect->top -= origin.y;
  rect->bottom -= origin.y;
}

void CWnd::ClientToScreen(POINT *point) const {
  if (!point || !m_hWnd) return;
  POINT origin = client_origin(m_hWnd);
  point->x += origin.x;
  point->y += origin.y;
}

void CWnd::ClientToScreen(LPRECT rect) const {
  if (!rect || !m_hWnd) return;
  POINT origin = client_origin(m_hWnd);
  rect->left += origin.x;
  rect->right += origin.x;
  rect->top += origin.y;
  rect->bottom += origin.y;
}

// Does nothing. Painting happens only through UpdateWindow.
void CWnd::Invalidate(BOOL erase) {}

// Asks the presenter to paint the window's whole dialog, whether or not the view exists.
void CWnd::UpdateWindow() {
  HWND dialog = omra_dialog_of(m_hWnd);
  if (dialog && dialog->presenter) dialog->presenter->Paint(dialog);
}

// The caller must hand the result to ReleaseDC, which deletes it.
CDC *CWnd::GetDC() { return new CClientDC(this); }

int CWnd::ReleaseDC(CDC *dc) {
  delete dc;
  return 1;
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
  // The message box is owned by this window's dialog, and the caption falls back to the
  // application name.
  return ::MessageBox(omra_dialog_of(m_hWnd), text, caption ? caption : AfxGetAppName(), type);
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd *parent) {
  // Refused when this object already has a window, or when the control belongs to another object.
  // A temporary made earlier stays, but FromHandle prefers the attached object.
  if (!parent || !parent->m_hWnd || m_hWnd) return FALSE;
  HWND control = omra::detail::find_child(parent->m_hWnd, static_cast<int>(id));
  if (!control || (control->attached && control->attached != this)) return FALSE;
  control->attached = this;
  m_hWnd = control;
  return TRUE;
}

// Clears the window's back pointer only if it names this object, then returns the window unowned.
HWND CWnd::Detach() {
  HWND w = m_hWnd;
  if (w && w->attached == this) w->attached = nullptr;
  m_hWnd = nullptr;
  return w;
}

// Does nothing and always fails.
BOOL CWnd::DestroyWindow() { return FALSE; }
// Handles nothing by default, so notify reports false unless a subclass overrides this.
BOOL CWnd::OnCmdMsg(AFX_NOTIFY &) { return FALSE; }
BOOL CWnd::OnHelpInfo(HELPINFO *) { return FALSE; }

// ---- Buttons, edits, statics

int CButton::GetCheck() const { return m_hWnd ? m_hWnd->check : 0; }

// Reports only a real change and sends no BN_CLICKED, unlike UserClick.
void CButton::SetCheck(int check) {
  if (!m_hWnd || m_hWnd->check == check) return;
  m_hWnd->check = check;
  changed(m_hWnd, Change::Check);
}

// Stored as an int. UserType treats zero or less as no limit.
void CEdit::SetLimitText(UINT limit) {
  if (!m_hWnd) return;
  m_hWnd->text_limit = static_cast<int>(limit);
  changed(m_hWnd, Change::Limit);
}

UINT CEdit::GetLimitText() const { return m_hWnd ? static_cast<UINT>(m_hWnd->text_limit) : 0; }

// Reports Style even when the flag was already in the requested state.
BOOL CEdit::SetReadOnly(BOOL read_only) {
  if (!m_hWnd) return FALSE;
  if (read_only) {
    m_hWnd->style |= ES_READONLY;
  } else {
    m_hWnd->style &= ~ES_READONLY;
  }
  changed(m_hWnd, Change::Style);
  return TRUE;
}

// Returns the previous icon and only swaps the handle.
HICON CStatic::SetIcon(HICON icon) {
  if (!m_hWnd) return nullptr;
  HICON previous = m_hWnd->icon;
  m_hWnd->icon = icon;
  changed(m_hWnd, Change::Icon);
  return previous;
}

HICON CStatic::GetIcon() const { return m_hWnd ? m_hWnd->icon : nullptr; }

// ---- List view

namespace {

bool valid_row(HWND w, int item) { return w && item >= 0 && item < static_cast<int>(w->rows.size()); }

// The text a sorted list orders a row by (a row loses it when column 0 is deleted).
const char *sort_text(const ListRow &row) { return row.texts.empty() ? "" : row.texts[0].c_str(); }

}  // namespace

// The position is clamped to the end. A negative width is measured from the heading plus 12. A row
// gets an empty text only when it already has a text at that position: ["a","b"] becomes
// ["a","","b"] on insert at 1, and stays as is on insert at 2.
int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int sub_item) {
  if (!m_hWnd || column < 0) return -1;
  column = std::min(column, static_cast<int>(m_hWnd->columns.size()));
  if (width < 0) width = GetStringWidth(heading) + 12;
  m_hWnd->columns.insert(m_hWnd->columns.begin() + column, ListColumn{heading ? heading : "", width, format});
  for (ListRow &row : m_hWnd->rows) {
    if (static_cast<int>(row.texts.size()) > column) row.texts.insert(row.texts.begin() + column, "");
  }
  changed(m_hWnd, Change::Columns);
  return column;
}

// Deleting column 0 shifts sub-item 1 into the sort text.
BOOL CListCtrl::DeleteColumn(int column) {
  if (!m_hWnd || column < 0 || column >= static_cast<int>(m_hWnd->columns.size())) return FALSE;
  m_hWnd->columns.erase(m_hWnd->columns.begin() + column);
  for (ListRow &row : m_hWnd->rows) {
    if (static_cast<int>(row.texts.size()) > column) row.texts.erase(row.texts.begin() + column);
  }
  changed(m_hWnd, Change::Columns);
  return TRUE;
}

int CListCtrl::GetColumnCount() const { return m_hWnd ? static_cast<int>(m_hWnd->columns.size()) : 0; }

BOOL CListCtrl::SetColumnWidth(int column, int width) {
  if (!m_hWnd || column < 0 || column >= static_cast<int>(m_hWnd->columns.size())) return FALSE;
  // Negative widths become 0.
  m_hWnd->columns[column].width = std::max(0, width);
  changed(m_hWnd, Change::Columns);
  return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
  if (!m_hWnd || column < 0 || column >= static_cast<int>(m_hWnd->columns.size())) return 0;
  return m_hWnd->columns[column].width;
}

int CListCtrl::GetStringWidth(LPCTSTR text) const {
  if (!m_hWnd) return 0;
  HWND dialog = omra_dialog_of(m_hWnd);
  // Uses the dialog's presenter, else the global one, so it measures before the view exists.
  omra::Presenter *p = dialog && dialog->presenter ? dialog->presenter : omra::GetPresenter();
  return p->MeasureText(m_hWnd, text ? text : "", 0, DT_SINGLELINE | DT_NOPREFIX).cx;
}

int CListCtrl::InsertItem(int item, LPCTSTR text) {
  LVITEM lv{};
  lv.mask = LVIF_TEXT;
  lv.iItem = item;
  lv.pszText = const_cast<LPTSTR>(text);
  return InsertItem(&lv);
}

// Refuses a negative position, and appends when the position is past the end. A sorted list
// ignores the position: with "apple" and "Cherry", "banana" goes to 1 because case is ignored, and
// equal text goes after its matches. The Inserted report comes before the state is set.
int CListCtrl::InsertItem(const LVITEM *item) {
  if (!m_hWnd || !item || item->iItem < 0) return -1;
  ListRow row;
  row.texts.push_back((item->mask & LVIF_TEXT) && item->pszText ? item->pszText : "");
  if (item->mask & LVIF_PARAM) row.data = item->lParam;
  auto &rows = m_hWnd->rows;
  int index = std::min(item->iItem, static_cast<int>(rows.size()));
  if (m_hWnd->style & LVS_SORTASCENDING) {
    // After the rows whose text sorts before or equal to the new one, found by a binary search as a
    // Win32 list view finds it: a row whose text was changed after it was added is not sorted again.
    auto after = std::upper_bound(rows.begin(), rows.end(), row, [](const ListRow &a, const ListRow &b) {
      return strcasecmp(sort_text(a), sort_text(b)) < 0;
    });
    index = static_cast<int>(after - rows.begin());
  }
  rows.insert(rows.begin() + index, std::move(row));
  omra::detail::row_changed(m_hWnd, omra::RowChange::Inserted, index);
  if (item->mask & LVIF_STATE) SetItemState(index, item->state, item->stateMask);
  return index;
}

BOOL CListCtrl::SetItemText(int item, int sub_item, LPCTSTR text) {
  // The sub-item must be below the column count, or 0 when there are no columns. Missing texts in
  // between grow as empty strings, and a sorted list is not re-sorted.
  if (!valid_row(m_hWnd, item) || sub_item < 0 ||
      sub_item >= std::max<int>(1, static_cast<int>(m_hWnd->columns.size()))) {
    return FALSE;
  }
  auto &texts = m_hWnd->rows[item].texts;
  if (static_cast<int>(texts.size()) <= sub_item) texts.resize(sub_item + 1);
  texts[sub_item] = text ? text : "";
  omra::detail::row_changed(m_hWnd, omra::RowChange::Text, item, sub_item);
  return TRUE;
}

CString CListCtrl::GetItemText(int item, int sub_item) const {
  // A missing row or sub-item reads as empty.
  if (!valid_row(m_hWnd, item) || sub_item < 0) return CString();
  const auto &texts = m_hWnd->rows[item].texts;
  return sub_item < static_cast<int>(texts.size()) ? CString(texts[sub_item].c_str()) : CString();
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  // Sends no report, since the presenter shows no data.
  if (!valid_row(m_hWnd, item)) return FALSE;
  m_hWnd->rows[item].data = static_cast<LPARAM>(data);
  return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  return valid_row(m_hWnd, item) ? static_cast<DWORD_PTR>(m_hWnd->rows[item].data) : 0;
}

BOOL CListCtrl::DeleteItem(int item) {
  if (!valid_row(m_hWnd, item)) return FALSE;
  m_hWnd->rows.erase(m_hWnd->rows.begin() + item);
  // Clears the scroll target when it no longer names a row.
  if (m_hWnd->scrolled_to >= static_cast<int>(m_hWnd->rows.size())) m_hWnd->scrolled_to = -1;
  omra::detail::row_changed(m_hWnd, omra::RowChange::Deleted, item);
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  if (!m_hWnd) return FALSE;
  m_hWnd->rows.clear();
  m_hWnd->scrolled_to = -1;
  // One Rows report for the whole clear, not one per row.
  changed(m_hWnd, Change::Rows);
  return TRUE;
}

int CListCtrl::GetItemCount() const { return m_hWnd ? static_cast<int>(m_hWnd->rows.size()) : 0; }

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  // An item of -1 applies the masked bits to every row and skips the clearing below.
  if (!m_hWnd || (item != -1 && !valid_row(m_hWnd, item))) return FALSE;
  auto &rows = m_hWnd->rows;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (item != -1 && i != item) continue;
    rows[i].state = (rows[i].state & ~mask) | (state & mask);
  }
  // One focused row; one selected row in a single-selection list.
  if (item != -1) {
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      if (i == item) continue;
      if ((mask & state & LVIS_FOCUSED)) rows[i].state &= ~LVIS_FOCUSED;
      if ((mask & state & LVIS_SELECTED) && (m_hWnd->style & LVS_SINGLESEL)) rows[i].state &= ~LVIS_SELECTED;
    }
  }
  changed(m_hWnd, Change::Selection);
  return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  return valid_row(m_hWnd, item) ? (m_hWnd->rows[item].state & mask) : 0;
}

int CListCtrl::GetNextItem(int item, int flags) const {
  if (!m_hWnd) return -1;
  UINT wanted = 0;
  if (flags & LVNI_SELECTED) wanted |= LVIS_SELECTED;
  if (flags & LVNI_FOCUSED) wanted |= LVIS_FOCUSED;
  // The search starts after item, so -1 starts at row 0. With neither flag, every row matches:
  // GetNextItem(-1, 0) is 0 whenever rows exist.
  for (int i = std::max(item + 1, 0); i < static_cast<int>(m_hWnd->rows.size()); ++i) {
    if ((m_hWnd->rows[i].state & wanted) == wanted) return i;
  }
  return -1;
}

UINT CListCtrl::GetSelectedCount() const {
  // Counts rows with the selected bit, whatever their focus.
  if (!m_hWnd) return 0;
  return static_cast<UINT>(std::count_if(m_hWnd->rows.begin(), m_hWnd->rows.end(),
                                         [](const ListRow &r) { return r.state & LVIS_SELECTED; }));
}

int CListCtrl::FindItem(const LVFINDINFO *find, int start) const {
  if (!m_hWnd || !find) return -1;
  // Starts after start and does not wrap. With LVFI_PARAM it compares row data; otherwise it needs
  // an exact, case-insensitive match of column 0.
  for (int i = std::max(start + 1, 0); i < static_cast<int>(m_hWnd->rows.size()); ++i) {
    const ListRow &row = m_hWnd->rows[i];
    if (find->flags & LVFI_PARAM) {
      if (row.data == find->lParam) return i;
    } else if (find->psz && strcasecmp(sort_text(row), find->psz) == 0) {
      return i;
    }
  }
  return -1;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL partial_ok) {
  if (!valid_row(m_hWnd, item)) return FALSE;
  // Records the target for the presenter, under a Selection report.
  m_hWnd->scrolled_to = item;
  changed(m_hWnd, Change::Selection);
  return TRUE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  if (!m_hWnd) return 0;
  // Replaces the whole extended style rather than merging, and returns the old one.
  DWORD previous = m_hWnd->extended_style;
  m_hWnd->extended_style = style;
  changed(m_hWnd, Change::Style);
  return previous;
}

DWORD CListCtrl::GetExtendedStyle() const { return m_hWnd ? m_hWnd->extended_style : 0; }

// ---- Tab control

int CTabCtrl::InsertItem(int item, LPCTSTR text) {
  // The first tab becomes current. Inserting at or before the current tab shifts it, so the same
  // tab stays selected: with current 1, inserting at 0 makes it 2. No TCN_SELCHANGE is sent.
  if (!m_hWnd || item < 0) return -1;
  auto &tabs = m_hWnd->tabs;
  int index = std::min(item, static_cast<int>(tabs.size()));
  tabs.insert(tabs.begin() + index, text ? text : "");
  if (m_hWnd->current_tab < 0) {
    m_hWnd->current_tab = 0;
  } else if (index <= m_hWnd->current_tab) {
    ++m_hWnd->current_tab;
  }
  changed(m_hWnd, Change::Tabs);
  return index;
}

BOOL CTabCtrl::DeleteAllItems() {
  if (!m_hWnd) return FALSE;
  m_hWnd->tabs.clear();
  // With no tabs, current becomes -1.
  m_hWnd->current_tab = -1;
  changed(m_hWnd, Change::Tabs);
  return TRUE;
}

int CTabCtrl::GetItemCount() const { return m_hWnd ? static_cast<int>(m_hWnd->tabs.size()) : 0; }
int CTabCtrl::GetCurSel() const { return m_hWnd ? m_hWnd->current_tab : -1; }

int CTabCtrl::SetCurSel(int item) {
  // Returns the previous tab, reports Tabs even when unchanged, and sends no TCN_SELCHANGE, unlike
  // UserSelectTab.
  if (!m_hWnd || item < 0 || item >= static_cast<int>(m_hWnd->tabs.size())) return -1;
  int previous = m_hWnd->current_tab;
  m_hWnd->current_tab = item;
  changed(m_hWnd, Change::Tabs);
  return previous;
}
