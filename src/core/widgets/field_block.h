// A labelled text field of a dialog form: the theme's text field (label above, check message
// below) with an optional help text under it, a choice of text direction, and for passwords
// an eye button that shows or hides the characters.
#pragma once

#include "core/widgets/text_field.h"

class QAction;
class QLabel;
class QLineEdit;

namespace qc {

class FieldBlock : public TextField {
    Q_OBJECT
public:
    enum class Direction { page, leftToRight };
    enum class Echo { plain, hidden };

    FieldBlock(const QString &label, Direction direction, Echo echo = Echo::plain, QWidget *parent = nullptr);

    QLineEdit *field() const { return edit(); }

    void setHint(const QString &hint);
    void setHelp(const QString &help);

    // For a hidden field: whether its characters are shown now (the eye button flips it).
    bool revealed() const { return m_revealed; }
    void setRevealed(bool revealed);

private:
    QLabel *m_help = nullptr;
    QAction *m_eye = nullptr;
    bool m_revealed = false;
};

} // namespace qc
