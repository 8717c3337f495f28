#pragma once

#include <QWidget>

class QPlainTextEdit;

// The help window: one editable text area holding what the program counts,
// what it reads (exports, compressed or not, folders of messages, groups on a
// news server), what it keeps and how to use it. Edits last until the program
// ends and are never saved.
class TForm3 : public QWidget {
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent = nullptr);

private:
    QPlainTextEdit* Memo1;  // the help text, editable
};
