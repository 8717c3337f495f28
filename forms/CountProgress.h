#pragma once

#include <QWidget>

class CountRunner;
class QLabel;
class QProgressBar;
class QPushButton;

// The progress of the runner's count inside a window: what it does, how far it
// has come, and a Cancel of its own. It comes and goes as the runner says, and
// takes no focus as it comes: a person typing in a box types on. Its Cancel is
// never a default button and takes the focus only from Tab; Escape in the
// window cancels as well, where the window asks for that.
class CountProgress : public QWidget {
    Q_OBJECT

public:
    explicit CountProgress(CountRunner& runner, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows what the count does, cut in the middle where it is too long.
    void ShowDoing();

    QString doingText_;
    QLabel* doing_;       // "Counting the posts of export.txt ..."
    QProgressBar* bar_;   // busy until the count says how far it has come
    QPushButton* cancel_;
};
