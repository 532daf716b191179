// The page of the settings module: the theme choice, the laboratory name of the report
// headers, what the program is, and the designer credit.
#pragma once

#include "core/theme/theme_controller.h"
#include "core/widgets/app_card.h"

#include <QCoroTask>
#include <QScrollArea>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;

namespace qc {

class FieldHold;
class ReadFailurePanel;

// One selectable tile of the appearance card.
class ThemeOption : public QWidget {
    Q_OBJECT
public:
    ThemeOption(ThemeMode mode, QString label, QString icon, QWidget *parent = nullptr);

    ThemeMode mode() const { return m_mode; }
    QString label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void chosen(qc::ThemeMode mode);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    ThemeMode m_mode;
    QString m_label;
    QString m_icon;
    bool m_selected = false;
    bool m_keyboardFocus = false;
    qreal m_progress = 0; // 0 plain, 1 selected; animated between
    QVariantAnimation *m_anim = nullptr;
};

// The name card: a field and "ذخیره"; the name is stored for every report header.
class LabNameCard : public AppCard {
    Q_OBJECT
public:
    explicit LabNameCard(QWidget *parent = nullptr);
    ~LabNameCard() override;

    QLineEdit *field() const { return m_field; }
    QPushButton *saveButton() const { return m_save; }
    bool saving() const { return m_saving; }
    ReadFailurePanel *readFailure() const { return m_failure; }

    // Stores the field's name; failures pass on (after the saving flag is cleared).
    QCoro::Task<> save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setSaving(bool saving);
    void startSave();
    void loadInitial();
    QCoro::Task<> readName();

    QLineEdit *m_field = nullptr;
    class QAction *m_building = nullptr;
    QPushButton *m_save = nullptr;
    ReadFailurePanel *m_failure = nullptr;
    bool m_saving = false;
    std::unique_ptr<FieldHold> m_hold;
    bool m_loaded = false;
};

// A label at the start and its value at the end.
class InfoRow : public QWidget {
    Q_OBJECT
public:
    InfoRow(const QString &label, const QString &value, QWidget *parent = nullptr);
};

class SettingsPage : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget *parent = nullptr);

    QList<ThemeOption *> themeOptions() const { return m_options; }
    LabNameCard *labNameCard() const { return m_nameCard; }
    AppCard *creditCard() const { return m_creditCard; }

private:
    QWidget *buildAppearanceCard();
    QWidget *buildAboutCard();
    QWidget *buildCreditCard();
    void showMode();

    QList<ThemeOption *> m_options;
    LabNameCard *m_nameCard = nullptr;
    AppCard *m_creditCard = nullptr;
};

} // namespace qc
