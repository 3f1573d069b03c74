// The main window's table pages: main events, shops, histories.
#pragma once
#include "editor/record_list.h"

// The main window's table pages: a 2-digit list of their records beside the record's fields.
class TablePage : public RecordPage {
 public:
  explicit TablePage(int count) : m_Count(count) {}
  void Fill(int n);
  PropertyList& List() { return m_List; }
  int Rows() const { return int(m_Rows.size()); }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  virtual std::string RecordName(int index) const = 0;
  virtual int32_t* CurrentField() const = 0;
  LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_Count;
  PropertyList m_List;
  std::vector<std::unique_ptr<ListEntry>> m_Rows;
};
class MainEventPage : public TablePage {
 public:
  MainEventPage() : TablePage(kMainEventCount) {}

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curMainEvent() : nullptr; }
};
class ShopPage : public TablePage {
 public:
  ShopPage() : TablePage(kShopCount) {}

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curShop() : nullptr; }
};
class HistoryPage : public TablePage {
 public:
  HistoryPage() : TablePage(kHistoryCount) {}

 protected:
  std::string RecordName(int index) const override;
  int32_t* CurrentField() const override { return m_Data ? &m_Data->curHistory() : nullptr; }
};
