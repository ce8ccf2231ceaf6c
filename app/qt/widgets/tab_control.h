// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace app {

// Tabs on top in one row and a stack of pages below them. The pages sit at a fixed place inside the control, so a
// page control's place in the window description (relative to the tab control) maps onto its page by one offset.
// Only the selected page is shown, so the controls of the others take no input.
class TabControl : public QWidget {
    Q_OBJECT
public:
    // pageTop: where page content starts; stripHeight: the height of the tab strip above the page frame.
    TabControl(int pageTop, int stripHeight, QWidget* parent = nullptr);

    // Appends a page; width 0 lets the tab size itself to its caption.
    QWidget* addPage(const QString& caption, int tabWidth);
    QWidget* page(int index) const; // 0-based
    int pageCount() const;
    int pageOf(const QWidget* control) const; // 0-based index of the page that holds control, -1 for none
    int currentIndex() const;
    void setCurrentIndex(int index);
    QTabBar* tabBar() const { return m_bar; }

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_pageTop;
    int m_stripHeight;
    QList<int> m_tabWidths; // before m_bar, which reads it
    QTabBar* m_bar;
    QStackedWidget* m_pages;
};

} // namespace app
