// The drop-down of every form: its shown value is cut with "…" when its place is too narrow (the
// whole value in the tooltip), its list cuts a long item likewise (the whole item in the tooltip of
// its row), and its list shows every item of a short list without scrolling.
#pragma once

#include <QComboBox>

namespace qc {

class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);

    // The value as it is shown in the closed field.
    QString shownText() const;
    // A value, whole or already cut, as the field draws it: kept in its own direction, so that a
    // Latin name cut in a right-to-left field keeps its "…" at its own end; a value joined from
    // parts reads from the right, as every joined line does.
    static QString drawnText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect textRect() const;
};

} // namespace qc
