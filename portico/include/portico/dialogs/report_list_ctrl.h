// CReportListCtrl: the list view in report style that the connection list and the Variables dialog use
// for their rows. Each row carries an item data pointer (the record the row shows); the control keeps
// its own count of the rows it added and remembers the row of the last selection search, so that a
// dialog finds the record behind the user's selection after a click.
//
// Column texts are handed over as null-terminated lists of texts; an empty text is shown as a single
// blank, so that no cell of a row looks missing.
#pragma once

#include "omraplatform/cstring.h"
#include "omraplatform/wnd.h"
#include "portico/export.h"

// Exported for the tests and for the other dialogs of Portico's tools; not part of the installed headers.
class PORTICO_API CReportListCtrl : public CListCtrl {
 public:
  CReportListCtrl();
  ~CReportListCtrl() override;

  // Deletes the first row whose item data is data; null data, or no such row, does nothing. TRUE when
  // a row was deleted.
  virtual BOOL RemoveItem(void *data);
  // Deletes every row and column, then adds one left-aligned column per heading, each as wide as its
  // heading plus 15 pixels. The row count starts again at 0.
  virtual void SetColumns(LPCTSTR const *headings);
  // Adds a row at the end with item data data and one text per column; the index of the new row, -1
  // when the control could not add it.
  virtual int AddItem(void *data, LPCTSTR const *texts);
  // Sets the column texts of the first row whose item data is data; FALSE when there is none.
  virtual BOOL UpdateItem(void *data, LPCTSTR const *texts);
  // index >= 0 deletes that row; a negative index deletes every row.
  virtual void DeleteItems(int index);
  // The first row that is selected or focused: remembers its item data and index and returns the
  // index. With none, clears the remembered item data and returns the index remembered before (-1 when
  // there never was one).
  virtual int GetSelection();
  // The next selected row after index (-1: from the start); -1 when there is none.
  virtual int GetNextSelected(int index);
  // Deletes every row, then adds one row per pair of a text "name=value;name=value;...": the name with
  // trailing blanks removed in column 0, the value with leading blanks removed in column 1.
  virtual void SetPairs(LPCTSTR text);
  // Every row as "column 0 = column 1", joined by "; "; empty when there are no rows.
  virtual CString GetPairs();

  int GetRowCount() const { return m_nRowCount; }
  void *GetSelectedData() const { return m_pSelectedData; }
  int GetSelectedIndex() const { return m_nSelectedIndex; }

  // A click lets the remembered selection follow the user.
  void OnClick(NMHDR *hdr, LRESULT *result);
  DECLARE_MESSAGE_MAP()

 private:
  int find_data(void *data) const;
  void set_texts(int row, LPCTSTR const *texts);

  int m_nRowCount = 0;
  void *m_pSelectedData = nullptr;
  int m_nSelectedIndex = -1;
};
