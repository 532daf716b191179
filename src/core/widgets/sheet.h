// Every dialog of the program is shown as a sheet inside the main window: the window behind is
// dimmed, the dialog sits centred over it with 20-pixel corners and no window frame (its title is
// in its content, once), and it never grows beyond the window (its body scrolls instead). It stays
// a window-modal dialog, opened with open() and awaited; Escape closes it as before.
#pragma once

#include <QObject>
#include <QPointer>
#include <QScrollArea>

class QDialog;

namespace qc {

class SheetBackdrop;

// Turns `dialog` into a sheet (before it is first shown). The sheet follows the main window when
// it moves or is resized, and fits its height to its content whenever that changes.
void presentAsSheet(QDialog *dialog);

// The window a sheet over `widget` belongs to: the main window, also for a dialog opened from
// another dialog.
QWidget *sheetHost(QWidget *widget);

// The room a sheet keeps from the edges of the window.
inline constexpr int kSheetMargin = 24;

// The scrolling body of a sheet: as tall as its content, until the sheet reaches the window's
// height.
class SheetBody : public QScrollArea {
    Q_OBJECT
public:
    explicit SheetBody(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class SheetFrame : public QObject {
    Q_OBJECT
public:
    explicit SheetFrame(QDialog *dialog);
    ~SheetFrame() override;

    QWidget *backdrop() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();
    void detach();
    void fit();
    void scheduleFit();
    void place();
    QDialog *m_dialog;
    QPointer<QWidget> m_host;
    QPointer<SheetBackdrop> m_backdrop;
    bool m_fitQueued = false;
};

} // namespace qc
