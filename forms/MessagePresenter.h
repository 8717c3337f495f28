#pragma once

class QDialog;

// Shows the program's modal windows, the error box and the warning among them.
// A test puts its own presenter in this one's place and answers for the person.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;

    // Shows dialog modally and returns when the person has closed it.
    virtual void ShowModal(QDialog& dialog);
};
