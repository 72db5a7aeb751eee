/*
 * A report-view list control whose rows carry a caller's pointer as item data, so rows are found,
 * updated and removed by that pointer rather than by index. Columns come from a null-ended array
 * of headings, and rows from null-ended arrays of texts, one per column. The control keeps its own
 * row count and remembers the last selected row and its data, refreshed on each click. It also
 * turns "name = value; ..." text into two-column rows and joins the rows back into that form.
 */
#include "portico/dialogs/report_list_ctrl.h"

namespace {

// What a cell shows for a text: an empty (or missing) text is shown as one blank.
LPCTSTR shown(LPCTSTR text) { return text && *text ? text : " "; }

}  // namespace

CReportListCtrl::CReportListCtrl() = default;
CReportListCtrl::~CReportListCtrl() = default;

BEGIN_MESSAGE_MAP(CReportListCtrl, CListCtrl)
  ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

int CReportListCtrl::find_data(void *data) const {
  // A linear search where the first match wins, so when several rows carry null data, the first of
  // them is found.
  int rows = GetItemCount();
  for (int i = 0; i < rows; ++i) {
    if (reinterpret_cast<void *>(GetItemData(i)) == data) return i;
  }
  return -1;
}

void CReportListCtrl::set_texts(int row, LPCTSTR const *texts) {
  if (!texts) return;
  int columns = GetColumnCount();
  for (int column = 0; texts[column] && column < columns; ++column) {
    SetItemText(row, column, shown(texts[column]));
  }
}

BOOL CReportListCtrl::RemoveItem(void *data) {
  if (!data) return FALSE;
  int row = find_data(data);
  if (row < 0 || !DeleteItem(row)) return FALSE;
  if (m_nRowCount > 0) --m_nRowCount;
  return TRUE;
}

void CReportListCtrl::SetColumns(LPCTSTR const *headings) {
  DeleteAllItems();
  while (GetColumnCount() > 0) DeleteColumn(0);
  m_nRowCount = 0;
  if (!headings) return;
  for (int column = 0; headings[column]; ++column) {
    // Each column is as wide as its heading's text plus 15 pixels of margin.
    InsertColumn(column, headings[column], LVCFMT_LEFT, GetStringWidth(headings[column]) + 15);
  }
}

int CReportListCtrl::AddItem(void *data, LPCTSTR const *texts) {
  // The row is appended at the end with the first text as its label; set_texts then writes that
  // text again along with the others.
  int row = InsertItem(GetItemCount(), shown(texts ? texts[0] : nullptr));
  if (row < 0) return -1;
  SetItemData(row, reinterpret_cast<DWORD_PTR>(data));
  set_texts(row, texts);
  ++m_nRowCount;
  return row;
}

BOOL CReportListCtrl::UpdateItem(void *data, LPCTSTR const *texts) {
  int row = find_data(data);
  if (row < 0) return FALSE;
  set_texts(row, texts);
  return TRUE;
}

void CReportListCtrl::DeleteItems(int index) {
  if (index < 0) {
    DeleteAllItems();
    m_nRowCount = 0;
    return;
  }
  if (DeleteItem(index) && m_nRowCount > 0) --m_nRowCount;
}

int CReportListCtrl::GetSelection() {
  int rows = GetItemCount();
  for (int i = 0; i < rows; ++i) {
    // The first row that is selected or focused is remembered and returned. With none, only the
    // data is cleared, and the earlier index is returned.
    if (GetItemState(i, LVIS_SELECTED | LVIS_FOCUSED) != 0) {
      m_pSelectedData = reinterpret_cast<void *>(GetItemData(i));
      m_nSelectedIndex = i;
      return i;
    }
  }
  m_pSelectedData = nullptr;
  return m_nSelectedIndex;
}

int CReportListCtrl::GetNextSelected(int index) { return GetNextItem(index, LVNI_SELECTED); }

void CReportListCtrl::SetPairs(LPCTSTR text) {
  DeleteItems(-1);
  CString rest(text);
  while (!rest.IsEmpty()) {
    int end = rest.Find(';');
    CString pair = end < 0 ? rest : rest.Left(end);
    // Example: "A = 1; B" gives the segment "A = 1" and then "B", which is skipped because it has
    // no "=".
    rest = end < 0 ? CString() : rest.Mid(end + 1);
    int equals = pair.Find('=');
    if (equals < 0) continue;  // a segment without "=" names no pair
    CString name = pair.Left(equals);
    CString value = pair.Mid(equals + 1);
    // Only the name's right end and the value's left end are trimmed. Example: " B = 2" gives the
    // name " B" and the value "2".
    name.TrimRight();
    value.TrimLeft();
    LPCTSTR texts[] = {name, value, nullptr};
    AddItem(nullptr, texts);
  }
}

CString CReportListCtrl::GetPairs() {
  CString pairs;
  int rows = GetItemCount();
  for (int i = 0; i < rows; ++i) {
    // Joined in the same "name = value" form, separated by "; ", that SetPairs reads, so the pairs
    // survive a round trip.
    if (i > 0) pairs += "; ";
    pairs += GetItemText(i, 0) + " = " + GetItemText(i, 1);
  }
  return pairs;
}

void CReportListCtrl::OnClick(NMHDR *, LRESULT *result) {
  *result = 0;
  GetSelection();
}
