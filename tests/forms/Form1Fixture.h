#pragma once

// What the main window's tests share: an export to count, the three windows
// as the program makes them, a folder to write exports in.

#include <chrono>
#include <functional>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "CountRunner.h"
#include "FakeCollaborators.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

// An export with posts on both sides of midnight and of 23:00, a date without
// weekday, and lines that mention a date without being a "Date:" line.
inline const QByteArray kExport =
    "Path: news.example.invalid!not-for-mail\n"
    "From: Reader One <one@example.invalid>\n"
    "Subject: First\n"
    "Date: Thu, 05 Apr 2001 22:59:00 +0100\n"
    "\n"
    "body\n"
    "Date: Thu, 05 Apr 2001 23:30:00 +0100\n"
    "Date: Thu, 05 Apr 2001 23:45:00 +0100\n"
    "Date: Fri, 06 Apr 2001 00:15:00 +0100\n"
    "Date: Fri, 06 Apr 2001 10:00:00 +0100\n"
    "Date: 06 Apr 2001 09:30:00 GMT\n"
    "Date: Fri, 06 Apr 2001 23:10:00 +0100\n"
    "Date: Sat, 07 Apr 2001 08:00:00 +0100\n"
    "NNTP-Posting-Date: Fri, 06 Apr 2001 10:00:01 GMT\n"
    " Date: Fri, 06 Apr 2001 10:00:02 GMT\n";

inline const QString kFri = QStringLiteral("Fri, 06 Apr 2001");
inline const QString kThu = QStringLiteral("Thu, 05 Apr 2001");
inline const QString kSat = QStringLiteral("Sat, 07 Apr 2001");

// The three windows as the program makes them, with a test in the person's
// place, or with the program's own dialogs and files.
struct Windows {
    Fakes fakes;
    TForm1 form1;
    TForm3 form3;
    TForm2 form2;

    explicit Windows(bool withFakes = true)
        : form1(withFakes ? fakes.collaborators() : Collaborators::Standard())
    {
        form1.SetHelpWindow(&form3);
        form1.SetWarningWindow(&form2);
    }

    QLineEdit* box(const char* name) const { return form1.findChild<QLineEdit*>(name); }
    QPushButton* button(const char* name) const { return form1.findChild<QPushButton*>(name); }
    QAction* action(const char* name) const { return form1.findChild<QAction*>(name); }
    const std::vector<FakePresenter::Box>& errorBoxes() const { return fakes.presenter.errorBoxes; }

    void open(const QString& path)
    {
        fakes.chooser.answers.push_back(path);
        action("OpenFile1")->trigger();
    }
    void cancelOpen()
    {
        fakes.chooser.answers.push_back(std::nullopt);
        action("OpenFile1")->trigger();
    }
    // A long count shows its progress at once rather than after a second.
    void showProgressAtOnce() { form1.findChild<CountRunner*>()->SetProgressDelay(std::chrono::milliseconds(0)); }
    // Counts run on a worker; this waits for the one started, if any, and
    // those that follow it.
    void waitForCount()
    {
        QSignalSpy finished(&form1, &TForm1::CountFinished);
        while (form1.IsCounting() && finished.wait(30000)) {
        }
    }
    void press(const char* name)
    {
        if (QString::fromLatin1(name).startsWith(QLatin1String("Button")))
            button(name)->click();
        else
            action(name)->trigger();
        waitForCount();
    }
    QString count(const char* buttonName, const QString& day, const QString& previous)
    {
        box("Edit2")->setText(day);
        box("Edit3")->setText(previous);
        press(buttonName);
        return box("Edit4")->text();
    }
};

// Calls handle with the program's modal window once it is up, then lets the
// test go on; the modal loop that showed it ends when handle closes it.
inline void WhenModal(std::function<void(QWidget*)> handle)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handle] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            handle(modal);
        }
    });
    timer->start(0);
}

// The tests of the main window: each writes its exports in a folder of its own.
class Form1TestBase : public QObject {
protected:
    void InitExportFolder()
    {
        QApplication::setApplicationName(QStringLiteral("The Tallywick"));
        QVERIFY(dir_.isValid());
    }

    QString write(const QString& name, const QByteArray& content)
    {
        QFile file(dir_.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }

    QTemporaryDir dir_;
};
