// The clerk's window of the tavro application: the payroll database it works
// on (remembered between runs, changeable there), an employee found by code
// or name, the employee's loans, and the chosen loan's statement printed
// through the statement's own windows (destination dialog, progress window,
// preview), exactly as tavro statement --ui window prints it; or sent by
// e-mail to the employee, as tavro statement --destination Correo sends it.
// Lives on the GUI thread; the statement runs there too, one at a time. The
// window toolkit must be installed before a statement is printed.
#pragma once

#include <QCoreApplication>
#include <QMainWindow>
#include <QString>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QTreeWidget;

namespace tavro::app {

class ClerkWindow : public QMainWindow {
    Q_DECLARE_TR_FUNCTIONS(ClerkWindow)

public:
    // Opens database, or, when it is empty, the one remembered in settings
    // under "database". A database that opens and holds the loans is
    // remembered there for the next run.
    explicit ClerkWindow(QSettings& settings, const QString& database = QString());

    // Opens the database (a SQLite file or a postgresql:// URI) and lists
    // its employees; false, with the reason shown in the window, when it
    // cannot be opened or read.
    bool openDatabase(const QString& location);

private:
    // One employee that holds loans: MSP's code, EMP's name when EMP has the
    // employee, and the text a search is matched against.
    struct Employee {
        QString code;
        QString name;
        QString searchText;
        int loans = 0;
    };

    bool readEmployees(QString& error);
    void showMatches();
    void showLoans();
    void printChosen();
    // The chosen statement by e-mail: tavro statement --destination Correo
    // in a process of its own, with the mail settings of the environment.
    void mailChosen();
    void chooseDatabaseFile();
    void say(const QString& text, bool problem = false);
    void enableChoices();

    QSettings& m_settings;
    std::vector<Employee> m_employees;
    bool m_printing = false;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_matchCount = nullptr;
    QTreeWidget* m_employeeList = nullptr;
    QLabel* m_loansTitle = nullptr;
    QTreeWidget* m_loanList = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_mail = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace tavro::app
