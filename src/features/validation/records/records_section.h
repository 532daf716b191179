// The two cards at the end of every validation tool tab: saving and printing the current
// entry, and the tool's saved records, each line with its load, print and delete buttons.
#pragma once

#include "core/database/sqlite.h"
#include "core/widgets/deferred_rebuild.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qc {

class AppCard;
class BusyButton;
class ReadFailurePanel;
class SavableToolState;
class StatusBadge;

// One saved record in the list; highlighted while the tab shows it.
class RecordLine : public QWidget {
    Q_OBJECT
public:
    RecordLine(SavableToolState *state, const sqlite::Row &row, bool highlighted, QWidget *parent = nullptr);

    bool isHighlighted() const { return m_highlighted; }
    QString titleText() const;
    QString detailText() const;
    // The verdict badge, or nullptr when the record has none.
    StatusBadge *badge() const { return m_badge; }
    QPushButton *loadButton() const { return m_load; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *deleteButton() const { return m_delete; }
    void setPrintEnabled(bool enabled);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_highlighted;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    StatusBadge *m_badge = nullptr;
    QPushButton *m_load = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_delete = nullptr;
};

class RecordsSection : public QWidget {
    Q_OBJECT
public:
    RecordsSection(SavableToolState *state, QWidget *parent = nullptr);

    AppCard *saveCard() const { return m_saveCard; }
    AppCard *recordsCard() const { return m_recordsCard; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *newButton() const { return m_new; }
    StatusBadge *editingBadge() const { return m_editingBadge; }
    QList<RecordLine *> lines() const;
    // The "no records" text, or nullptr while records are listed.
    QLabel *emptyText() const { return m_empty; }
    ReadFailurePanel *readFailure() const { return m_failure; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildSaveCard();
    void buildRecordsCard();
    void refresh();
    void rebuildLines();

    QPointer<SavableToolState> m_state;
    AppCard *m_saveCard = nullptr;
    AppCard *m_recordsCard = nullptr;
    StatusBadge *m_editingBadge = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_new = nullptr;
    BusyButton *m_printBusy = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listBox = nullptr;
    QLabel *m_empty = nullptr;
    ReadFailurePanel *m_failure = nullptr;
    // What the list was last built from.
    sqlite::Rows m_shownRows;
    std::optional<qint64> m_shownEditing;
    bool m_built = false;
    // Icons are tinted for one theme: the lines are made anew after a theme change.
    DeferredRebuild m_retintLines;
};

} // namespace qc
