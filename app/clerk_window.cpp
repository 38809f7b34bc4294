// The clerk's window. The employees that hold loans are read once when the
// database opens (MSP's codes, with EMP's names), and a search filters them
// in memory: a code or a name typed in any letter case and with or without
// accents, no text of the clerk's ever reaches an SQL statement. The loans of
// the chosen employee are read afresh each time the employee is chosen.
#include "app/clerk_window.h"

#include "app/statement_audit.h"

#include "app/loan_list.h"
#include "app/statement_run.h"
#include "host/database.h"
#include "host/outcome.h"
#include "host/thread_state.h"
#include "platform/picture.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace tavro::app {

namespace {

// The settings entry that holds the last location opened with success. The constructor falls back
// on it when no database is named; openDatabase writes it only after the employees have been read,
// so a failed try leaves the earlier value alone.
const char* const kDatabaseKey = "database";
// A search lists at most this many employees: enough to choose from, and
// quick to rebuild at every key in an office of many thousands.
constexpr int kListedAtMost = 300;

// Enumerators serve as column indexes, so their order must be that of the header labels set in the
// constructor. The code column is also data: showLoans, printChosen and mailChosen read the
// employee's code back from its text.
enum EmployeeColumn { kEmployeeCode, kEmployeeName, kEmployeeLoans };
// These are column indexes too, in the order of the six labels given to the loan list. The text
// under kLoanNumber is what printChosen and mailChosen pass on as the loan's key, so it must stay
// the plain number, without decoration.
enum LoanColumn {
    kLoanNumber,
    kLoanDescription,
    kLoanClass,
    kLoanDate,
    kLoanValue,
    kLoanInstallment
};

// Database text on its way to the window. Codes of MSP and of EMP both pass through here, so that
// the lookup of a name by code in readEmployees compares strings clipped in the same way.
QString q(const std::string& text)
{
    return QString::fromStdString(platform::clip(text));
}

// Letters without their accents, in one case: "Núñez" and "nunez" match.
QString folded(const QString& text)
{
    // Form D splits an accented letter into its base letter and a combining mark: "ú" becomes "u"
    // followed by U+0301. Dropping the nonspacing marks in the loop below then leaves the bare
    // letter, so "Núñez" ends as "nunez".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString plain;
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            plain.append(c);
    // Runs of white space shrink to one blank and the ends are trimmed, so stray blanks in a
    // stored name or in the search make no difference.
    return plain.toCaseFolded().simplified();
}

// Tells a server location from a file path, by its prefix and in lower case only; any other text
// is treated as a path. The file check, the window title and the start folder of the file dialog
// depend on it.
bool isPostgresUri(const QString& location)
{
    return location.startsWith(QLatin1String("postgresql://"))
        || location.startsWith(QLatin1String("postgres://"));
}

} // namespace

// Builds the widgets, connects them, and only then opens a database, because openDatabase already
// fills the lists, writes to the status label and switches the buttons. A database passed in wins
// over the remembered one, and replaces it in the settings once it has opened.
ClerkWindow::ClerkWindow(QSettings& settings, const QString& database)
    : m_settings(settings)
{
    setObjectName(QStringLiteral("ClerkWindow"));
    setWindowTitle(tr("Loan statements"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* databaseRow = new QHBoxLayout;
    m_database = new QLineEdit(central);
    m_database->setObjectName(QStringLiteral("database"));
    m_database->setPlaceholderText(tr("a SQLite file, or postgresql://user@host/dbname"));
    m_database->setClearButtonEnabled(true);
    auto* databaseLabel = new QLabel(tr("&Database:"), central);
    databaseLabel->setBuddy(m_database);
    auto* browse = new QPushButton(tr("&Browse..."), central);
    browse->setObjectName(QStringLiteral("browseDatabase"));
    auto* open = new QPushButton(tr("&Open"), central);
    open->setObjectName(QStringLiteral("openDatabase"));
    databaseRow->addWidget(databaseLabel);
    databaseRow->addWidget(m_database, 1);
    databaseRow->addWidget(browse);
    databaseRow->addWidget(open);
    layout->addLayout(databaseRow);

    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(central);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(tr("employee code or name"));
    m_search->setClearButtonEnabled(true);
    auto* searchLabel = new QLabel(tr("&Find:"), central);
    searchLabel->setBuddy(m_search);
    m_matchCount = new QLabel(central);
    m_matchCount->setObjectName(QStringLiteral("matchCount"));
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_matchCount);
    layout->addLayout(searchRow);

    m_employeeList = new QTreeWidget(central);
    m_employeeList->setObjectName(QStringLiteral("employees"));
    m_employeeList->setHeaderLabels({ tr("Employee"), tr("Name"), tr("Loans") });
    m_employeeList->setRootIsDecorated(false);
    m_employeeList->setUniformRowHeights(true);
    m_employeeList->setAllColumnsShowFocus(true);
    m_employeeList->header()->setStretchLastSection(false);
    m_employeeList->header()->setSectionResizeMode(kEmployeeName, QHeaderView::Stretch);
    m_employeeList->header()->setSectionResizeMode(kEmployeeCode, QHeaderView::ResizeToContents);
    m_employeeList->header()->setSectionResizeMode(kEmployeeLoans, QHeaderView::ResizeToContents);
    layout->addWidget(m_employeeList, 3);

    m_loansTitle = new QLabel(central);
    m_loansTitle->setObjectName(QStringLiteral("loansTitle"));
    layout->addWidget(m_loansTitle);
    m_loanList = new QTreeWidget(central);
    m_loanList->setObjectName(QStringLiteral("loans"));
    m_loanList->setHeaderLabels({ tr("Loan"), tr("Description"), tr("Class"), tr("Granted"),
        tr("Value"), tr("Installment") });
    m_loanList->setRootIsDecorated(false);
    m_loanList->setUniformRowHeights(true);
    m_loanList->setAllColumnsShowFocus(true);
    m_loanList->header()->setStretchLastSection(false);
    for (int c = 0; c < m_loanList->columnCount(); ++c)
        m_loanList->header()->setSectionResizeMode(
            c, c == kLoanDescription ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    layout->addWidget(m_loanList, 2);

    // What happened last, beside the button that makes things happen.
    auto* buttons = new QHBoxLayout;
    m_status = new QLabel(central);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_print = new QPushButton(tr("&Print statement..."), central);
    m_print->setObjectName(QStringLiteral("printStatement"));
    m_print->setToolTip(
        tr("The statement of the chosen loan (Return on the loan, or %1, does the same)")
            .arg(QKeySequence(QKeySequence::Print).toString(QKeySequence::NativeText)));
    m_mail = new QPushButton(tr("Send by &e-mail"), central);
    m_mail->setObjectName(QStringLiteral("sendByMail"));
    m_mail->setToolTip(tr("The statement of the chosen loan to the employee's e-mail address, as a "
                          "PDF protected by the employee's password (the mail settings: "
                          "TAVRO_SMTP_URL, TAVRO_MAIL_FROM, ...)"));
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_mail, 0, Qt::AlignTop);
    buttons->addWidget(m_print, 0, Qt::AlignTop);
    layout->addLayout(buttons);
    setCentralWidget(central);

    auto* quit = new QAction(tr("&Quit"), this);
    quit->setObjectName(QStringLiteral("quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addAction(quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    // Ctrl+P prints in every language, as in the preview; the button's
    // mnemonic follows its translated text.
    auto* print = new QAction(tr("Print statement"), this);
    print->setObjectName(QStringLiteral("printByKey"));
    print->setShortcut(QKeySequence::Print);
    addAction(print);
    // The key goes through the button's click rather than straight to printChosen: a disabled
    // button ignores click(), so Ctrl+P does nothing while no loan is chosen or a statement is
    // under way.
    connect(print, &QAction::triggered, m_print, &QPushButton::click);

    connect(open, &QPushButton::clicked, this, [this] { openDatabase(m_database->text()); });
    connect(
        m_database, &QLineEdit::returnPressed, this, [this] { openDatabase(m_database->text()); });
    connect(browse, &QPushButton::clicked, this, [this] { chooseDatabaseFile(); });
    // Runs at each change of the text, which is affordable because showMatches filters m_employees
    // in memory; the database is asked only if another employee becomes the current one.
    connect(m_search, &QLineEdit::textChanged, this, [this] { showMatches(); });
    // Return in the search takes the keyboard on to the loans, ready to print.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_loanList->topLevelItemCount() > 0)
            m_loanList->setFocus();
        else
            m_employeeList->setFocus();
    });
    // Moving through the employees by key or mouse reads their loans at once, without a separate
    // confirmation. showMatches blocks this signal while it rebuilds the list and calls showLoans
    // itself when needed.
    connect(m_employeeList, &QTreeWidget::currentItemChanged, this, [this] { showLoans(); });
    connect(m_employeeList, &QTreeWidget::itemActivated, this, [this] {
        if (m_loanList->topLevelItemCount() > 0)
            m_loanList->setFocus();
    });
    connect(m_loanList, &QTreeWidget::currentItemChanged, this, [this] { enableChoices(); });
    // Return or a double click on a loan reaches printChosen without passing through the button,
    // so the button's disabled state does not guard this path; printChosen makes its own checks.
    connect(m_loanList, &QTreeWidget::itemActivated, this, [this] { printChosen(); });
    connect(m_print, &QPushButton::clicked, this, [this] { printChosen(); });
    connect(m_mail, &QPushButton::clicked, this, [this] { mailChosen(); });

    // A small window, and never larger than the screen (a 1280 by 1024
    // screen at a scale of 2 has 640 by 512 points).
    QSize size(760, 540);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // Nine tenths of the available area is the upper bound. With 640 by 512 points free, 760
        // by 540 shrinks to 576 by 461; with 1920 by 1080 free the bound is 1728 by 972 and the
        // size stays as it is.
        size = size.boundedTo(room.size() * 9 / 10);
        move(room.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    resize(size);
    enableChoices();
    const QString location
        = database.isEmpty() ? m_settings.value(QLatin1String(kDatabaseKey)).toString() : database;
    if (location.isEmpty()) {
        say(tr("Name the payroll database (a SQLite file, or a postgresql:// URI) and press "
               "Open."));
        m_database->setFocus();
    } else {
        m_database->setText(location);
        if (openDatabase(location))
            m_search->setFocus();
    }
}

// Closes whatever was open, then checks the new location step by step; the first step that fails
// says why and returns false with no database open and the lists empty. Only a location that
// passes them all is remembered, shown in the title and searched.
bool ClerkWindow::openDatabase(const QString& typed)
{
    const QString location = typed.trimmed();
    // The old contents go before anything can fail, so that employees of the former database are
    // never listed beside the name of another one.
    m_employees.clear();
    m_employeeList->clear();
    m_loanList->clear();
    m_loansTitle->clear();
    m_matchCount->clear();
    host::closeDatabase();
    // With the database closed its location is empty, so this disables the search. The failing
    // returns below need not repeat it, since the search is enabled again only at the end of a
    // successful opening.
    enableChoices();
    if (location.isEmpty()) {
        say(tr("Name the payroll database (a SQLite file, or a postgresql:// URI) and press "
               "Open."),
            true);
        return false;
    }
    // A SQLite file that is not there would be made, empty: the clerk meant
    // another one.
    if (!isPostgresUri(location) && !QFileInfo(location).isFile()) {
        say(tr("There is no database file %1. Choose the payroll database, or make a new one "
               "with: tavro init --db FILE")
                .arg(location),
            true);
        return false;
    }
    std::string error;
    if (!host::openDatabase(location.toStdString(), error)) {
        say(QString::fromStdString(error), true);
        return false;
    }
    // A file can open well and still be some other database. Looking for both tables first gives
    // the clerk a message that names the missing one, instead of a failed query from
    // readEmployees.
    for (const char* table : { "MSP", "EMP" }) {
        if (!host::hasTable(table)) {
            host::closeDatabase();
            say(tr("%1 has no table %2: it is not the payroll database. Choose another, or make "
                   "the host tables in it with: tavro init --db %1")
                    .arg(location, QLatin1String(table)),
                true);
            return false;
        }
    }
    QString problem;
    if (!readEmployees(problem)) {
        host::closeDatabase();
        say(tr("%1 cannot be read: %2").arg(location, problem), true);
        return false;
    }
    // Remembered as named, without a PostgreSQL password: a password is
    // not kept in the settings file.
    const QString remembered = QString::fromStdString(host::databaseLocation());
    // What is stored is the location as the host reports it, not the text typed. The two differ
    // when the password has been left out, and then the field is rewritten as well, so that the
    // password does not stay on the screen.
    m_settings.setValue(QLatin1String(kDatabaseKey), remembered);
    // Writes the setting out now instead of leaving it to a later moment, so the choice survives
    // even if the program ends abruptly.
    m_settings.sync();
    if (remembered != location)
        m_database->setText(remembered);
    setWindowTitle(
        tr("Loan statements - %1")
            .arg(isPostgresUri(remembered) ? remembered : QFileInfo(location).fileName()));

    QString note = tr("Employees with loans: %1.").arg(m_employees.size());
    if (remembered != location)
        note += QLatin1Char(' ')
            + tr("The password is not remembered: keep it in ~/.pgpass or PGPASSWORD.");
    say(note);
    showMatches();
    enableChoices();
    return true;
}

// Joins loans and names in memory, giving one Employee for each code that has loans; employees
// without loans are left out. m_employees is added to only after both tables have been read
// without error, so a failure leaves it empty, as openDatabase cleared it.
bool ClerkWindow::readEmployees(QString& error)
{
    std::vector<host::MSPRecord> loans;
    std::string why;
    // An empty employee code asks for the loans of all employees; showLoans calls the same
    // function with one code.
    if (!readLoans(std::string(), loans, why)) {
        error = QString::fromStdString(why);
        return false;
    }
    host::ThreadState& t = host::threadState();
    std::map<QString, QString> names;
    // EMP is read through the thread's own table object, whose current row appears in t.EMP. Each
    // name must therefore be copied out before the next call of next() moves on.
    if (!t.EMPTable.setSql("SELECT * FROM EMP ORDER BY EMPLEADO")) {
        error = QString::fromStdString("reading EMP failed: " + t.EMPTable.error().text + " "
            + t.EMPTable.error().driverMessage);
        return false;
    }
    // Surnames come first, then given names. simplified() removes the blank that would be left at
    // one end when either part is empty. Should a code occur twice, the later row's name replaces
    // the earlier one.
    while (t.EMPTable.next())
        names[q(t.EMP.EMPLEADO)]
            = (q(t.EMP.APELLIDOS) + QLatin1Char(' ') + q(t.EMP.NOMBRES)).simplified();
    // next() returns false at the end of the rows and also after a failure, so only this check
    // tells a complete list of names from one cut short.
    if (!t.EMPTable.error().ok()) {
        error = QString::fromStdString(t.EMPTable.error().text);
        return false;
    }
    // The loans come in key order: one employee's loans are together.
    for (const host::MSPRecord& loan : loans) {
        const QString code = q(loan.EMPLEADO);
        // Comparing with the last entry alone is enough because equal codes are neighbours. Loans
        // with the codes 10, 10, 12 make two employees, with 2 loans and 1. In another order the
        // same employee would be listed more than once.
        if (m_employees.empty() || m_employees.back().code != code) {
            Employee e;
            e.code = code;
            const auto name = names.find(code);
            // A code missing from EMP keeps an empty name: the employee stays in the list, can be
            // found by code and can have statements printed, and showMatches puts a notice in
            // place of the name.
            if (name != names.end())
                e.name = name->second;
            // Folded once here, because the search tests it at every key. Code and name share one
            // string, so the words of one search may match either: "12 nunez" finds code 0012 of
            // Núñez.
            e.searchText = folded(code + QLatin1Char(' ') + e.name);
            m_employees.push_back(e);
        }
        ++m_employees.back().loans;
    }
    return true;
}

// Rebuilds the employee list from m_employees for the words in the search, keeps the chosen
// employee if still listed, and otherwise chooses the first row. An empty search has no words and
// so matches everyone.
void ClerkWindow::showMatches()
{
    // The code is copied as text because clear() below deletes the row it comes from. It serves
    // twice: to find the same employee among the new rows and to decide whether the loans must be
    // read again.
    const QString previous = m_employeeList->currentItem()
        ? m_employeeList->currentItem()->text(kEmployeeCode)
        : QString();
    const QStringList words = folded(m_search->text()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    int matches = 0;
    QTreeWidgetItem* current = nullptr;
    {
        // The list is rebuilt quietly: the loans are read again only when
        // the chosen employee changes.
        const QSignalBlocker quiet(m_employeeList);
        m_employeeList->clear();
        for (const Employee& e : m_employees) {
            // Each word must occur somewhere in the code or name, in any order and also inside a
            // word: "mar lop" matches "lopez maria".
            const bool match = std::all_of(words.begin(), words.end(),
                [&e](const QString& w) { return e.searchText.contains(w); });
            // Matches beyond the limit are still counted, only not listed: with 450 matches there
            // are 300 rows and the count says the first 300 of 450. The order of the test matters,
            // as an employee that does not match must not raise the count.
            if (!match || ++matches > kListedAtMost)
                continue;
            auto* item = new QTreeWidgetItem(m_employeeList);
            item->setText(kEmployeeCode, e.code);
            item->setText(kEmployeeLoans, QString::number(e.loans));
            item->setTextAlignment(kEmployeeLoans, Qt::AlignRight | Qt::AlignVCenter);
            if (e.name.isEmpty()) {
                item->setText(kEmployeeName, tr("not in the employee table (EMP)"));
                item->setForeground(
                    kEmployeeName, palette().brush(QPalette::Disabled, QPalette::Text));
            } else {
                item->setText(kEmployeeName, e.name);
            }
            // The first row listed is the choice until the row of the previous employee turns up
            // and takes its place.
            if (!current || e.code == previous)
                current = item;
        }
        if (current)
            m_employeeList->setCurrentItem(current);
    }
    // The blocked signals did not report the new current row, so it is done here. With no row
    // left, showLoans empties the loans. With the same employee and loans already listed, nothing
    // is read and the chosen loan stays chosen.
    if (!current || current->text(kEmployeeCode) != previous
        || m_loanList->topLevelItemCount() == 0)
        showLoans();
    const int all = int(m_employees.size());
    // With no database open an empty list is no failed search, so the label stays blank. The limit
    // is tested before the plain "12 of 340" form, which would otherwise hide that some matches
    // are not listed. Without search words the total is already in the status line.
    if (host::databaseLocation().empty())
        m_matchCount->clear();
    else if (matches == 0)
        m_matchCount->setText(tr("no employee matches"));
    else if (matches > kListedAtMost)
        m_matchCount->setText(tr("the first %1 of %2 found: type more of the code or name")
                                  .arg(kListedAtMost)
                                  .arg(matches));
    else if (!words.isEmpty())
        m_matchCount->setText(tr("%1 of %2").arg(matches).arg(all));
    else
        m_matchCount->clear();
}

// Replaces the loan list with the loans of the current employee and chooses the first, so that a
// statement can be printed right away. Every way out passes through enableChoices, which leaves
// the buttons disabled when no loan is listed.
void ClerkWindow::showLoans()
{
    m_loanList->clear();
    QTreeWidgetItem* employee = m_employeeList->currentItem();
    if (!employee) {
        m_loansTitle->clear();
        enableChoices();
        return;
    }
    const QString code = employee->text(kEmployeeCode);
    std::vector<host::MSPRecord> loans;
    std::string error;
    if (!readLoans(code.toStdString(), loans, error)) {
        say(QString::fromStdString(error), true);
        enableChoices();
        return;
    }
    m_loansTitle->setText(tr("Loans of %1 %2").arg(code, employee->text(kEmployeeName)));
    for (const host::MSPRecord& loan : loans) {
        auto* item = new QTreeWidgetItem(m_loanList);
        item->setText(kLoanNumber, q(loan.N_PRESTAMO));
        item->setText(kLoanDescription, q(loan.DESCRIPCION));
        item->setText(kLoanClass, q(loan.CLASE_PRE));
        item->setText(kLoanDate, q(platform::formatDate(loan.F_PRESTAMO, "d6.")));
        // The formatted numbers are trimmed because the alignment of the column, not padding in
        // the text, brings them to the right edge.
        item->setText(kLoanValue, q(platform::formatNumber(loan.VALOR, "n15.2")).trimmed());
        item->setText(kLoanInstallment, q(platform::formatNumber(loan.Cuota, "n15.2")).trimmed());
        for (int c : { kLoanValue, kLoanInstallment })
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (m_loanList->topLevelItemCount() > 0)
        m_loanList->setCurrentItem(m_loanList->topLevelItem(0));
    enableChoices();
}

// Prints the chosen loan's statement within this process, then turns the outcome into a status
// line and an audit record. It returns at once if a statement is under way or nothing is chosen.
// The record is written after a failed call as well as after a completed one.
void ClerkWindow::printChosen()
{
    QTreeWidgetItem* employee = m_employeeList->currentItem();
    QTreeWidgetItem* loan = m_loanList->currentItem();
    if (m_printing || !employee || !loan)
        return;
    StatementRequest request;
    request.employee = employee->text(kEmployeeCode).toStdString();
    request.loan = loan->text(kLoanNumber).toStdString();
    const QString which
        = tr("loan %1 of %2").arg(loan->text(kLoanNumber), employee->text(kEmployeeCode));
    say(tr("Printing the statement of %1...").arg(which));

    // The statement's windows are modal; this one waits, and takes no
    // second statement while one runs.
    m_printing = true;
    // Disabling the central widget covers the lists, the search and the buttons in one step, so
    // neither the loan nor the database can be changed from here while the statement runs.
    centralWidget()->setEnabled(false);
    int response = 0;
    std::string error;
    const bool called = printStatement(request, response, error);
    centralWidget()->setEnabled(true);
    m_printing = false;
    // Disabling took the keyboard focus away. It can be given back only after the widget is
    // enabled again, and it goes to the loans so that the clerk can carry on with the next one.
    m_loanList->setFocus();
    activateWindow();

    // Who printed what: a record that did not reach its table is said, in
    // a window of its own, after the statement's own words.
    std::string auditMessage;
    const auto audit = [&](int status) {
        recordStatement(auditRecordOfCall(request, status), auditMessage);
        if (!auditMessage.empty())
            QMessageBox::critical(
                this, tr("The audit record was not written"), QString::fromStdString(auditMessage));
    };
    // printStatement returning false means there is no outcome to interpret: the error text is
    // shown and the run is recorded as failed. The outcome is read only past this point.
    if (!called) {
        say(QString::fromStdString(error), true);
        audit(host::kRunFailed);
        return;
    }
    const host::CallOutcome& outcome = host::callOutcome();
    const host::RunStatus status = host::runStatus(outcome, response);
    switch (status) {
    case host::kRunDelivered:
        // A run can end well without any delivery; the wording keeps that case apart, so that the
        // clerk does not wait for pages.
        if (outcome.delivered.empty()) {
            say(tr("The statement of %1 was left without printing.").arg(which));
        } else {
            QStringList where;
            for (const host::Delivery& d : outcome.delivered)
                where << QString::fromStdString(d.text);
            say(tr("The statement of %1 was delivered: %2.")
                    .arg(which, where.join(QStringLiteral(", "))));
        }
        break;
    case host::kRunIncomplete:
        say(tr("The statement of %1 was delivered, but a message about its data was shown: it "
               "may be incomplete.")
                .arg(which),
            true);
        break;
    case host::kRunEndedEarly:
        // A message that ends the call says why; without one, the clerk left
        // the destination dialog.
        if (outcome.messages.empty())
            say(tr("The statement of %1 was not printed: the destination dialog was left without "
                   "a choice.")
                    .arg(which));
        else
            say(tr("The statement of %1 ended early: %2")
                    .arg(which, QString::fromStdString(outcome.messages.back())),
                true);
        break;
    case host::kRunFailed: {
        // Only failures not yet shown to the clerk get a window, so the same message does not
        // appear twice. The status line still names the first failure, shown or not, because it
        // stays readable after the windows are closed.
        QStringList unseen;
        for (const host::CallFailure& f : outcome.failures)
            if (!f.shown)
                unseen << QString::fromStdString(f.text);
        const QString cause = outcome.failures.empty()
            ? QString()
            : QString::fromStdString(outcome.failures.front().text);
        if (!unseen.isEmpty())
            QMessageBox::critical(
                this, tr("The statement was not delivered"), unseen.join(QLatin1Char('\n')));
        say(tr("The statement of %1 was not delivered: %2").arg(which, cause), true);
        break;
    }
    }
    // Comes after the switch so that the status line is already in place when a failed audit opens
    // its own window.
    audit(status);
}

// Opens the chosen file at once, without waiting for Open. Cancelling returns an empty name and
// leaves the present database open. The dialog starts at the path in the field, except for a URI,
// which names no folder.
void ClerkWindow::chooseDatabaseFile()
{
    const QString current = m_database->text().trimmed();
    const QString file = QFileDialog::getOpenFileName(this, tr("The payroll database"),
        isPostgresUri(current) ? QString() : current,
        tr("SQLite databases (*.db *.sqlite *.sqlite3);;All files (*)"));
    if (file.isEmpty())
        return;
    m_database->setText(file);
    openDatabase(file);
}

// The single status line: each message replaces the one before. The style is set on every call
// because an ordinary message must also take away the red of an earlier problem.
void ClerkWindow::say(const QString& text, bool problem)
{
    m_status->setText(text);
    m_status->setProperty("problem", problem);
    m_status->setStyleSheet(problem ? QStringLiteral("color: #b00000") : QString());
}

// Starts a child process and returns; the result arrives later in one of the two handlers below.
// Meanwhile the window stays usable, and m_printing, shared with printChosen, holds back a second
// statement of either kind.
void ClerkWindow::mailChosen()
{
    QTreeWidgetItem* employee = m_employeeList->currentItem();
    QTreeWidgetItem* loan = m_loanList->currentItem();
    if (m_printing || !employee || !loan)
        return;
    const QString which
        = tr("loan %1 of %2").arg(loan->text(kLoanNumber), employee->text(kEmployeeCode));
    say(tr("Sending the statement of %1 by e-mail...").arg(which));
    // Printed and sent as tavro statement does it, beside this window: the
    // print settings belong to a whole process, and the clerk's next
    // statement may go to a printer. The location carries no password.
    auto* process = new QProcess(this);
    process->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tavro"));
    // The arguments go to the program as a list, with no shell between, so a database path with
    // blanks in it stays one argument and needs no quotes.
    process->setArguments({ QStringLiteral("statement"), QStringLiteral("--db"),
        QString::fromStdString(host::databaseLocation()), QStringLiteral("--employee"),
        employee->text(kEmployeeCode), QStringLiteral("--loan"), loan->text(kLoanNumber),
        QStringLiteral("--destination"), QStringLiteral("Correo") });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child runs the same Qt program without a display of its own, so no window of it can open
    // beside this one. Only the copied environment is changed, not that of this process.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(env);
    m_printing = true;
    enableChoices();
    // The handler captures the description by value: the clerk may have moved to another loan by
    // the time the process ends, and the message must still name the one that was sent.
    connect(process, &QProcess::finished, this, [this, process, which](int code) {
        process->deleteLater();
        m_printing = false;
        enableChoices();
        // Its first line says where it went; its errors say what went wrong.
        QString said;
        for (const QString& line : QString::fromLocal8Bit(process->readAllStandardOutput())
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!line.startsWith(QLatin1String("GLOBALRESPONSE="))) {
                said = line;
                break;
            }
        QStringList errors;
        for (QString line : QString::fromLocal8Bit(process->readAllStandardError())
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // The prefix is 7 characters long, the blank included. The status line already says
            // what failed, so the program's name before each error would only be in the way.
            if (line.startsWith(QLatin1String("tavro: ")))
                line.remove(0, 7);
            errors << line;
        }
        if (code == 0)
            say(tr("The statement of %1: %2").arg(which, said));
        else
            say(tr("The statement of %1 was not sent: %2")
                    .arg(which, errors.join(QLatin1Char(' '))),
                true);
    });
    connect(
        process, &QProcess::errorOccurred, this, [this, process, which](QProcess::ProcessError e) {
            // finished is not emitted when the program could not start, so this handler then does
            // the clean-up itself. A crash is reported here too, but finished follows it; acting
            // on both would release and report twice.
            if (e != QProcess::FailedToStart)
                return;
            process->deleteLater();
            m_printing = false;
            enableChoices();
            say(tr("The statement of %1 was not sent: %2").arg(which, process->errorString()),
                true);
        });
    // Started last, after both handlers are connected, so that an early failure to start is not
    // missed and m_printing does not stay set.
    process->start();
}

// Derives the state of the search and the buttons from the open database, the current loan and
// m_printing. Nothing here watches these, so code that changes one of them calls this afterwards;
// a change of the current loan does so through its signal.
void ClerkWindow::enableChoices()
{
    m_search->setEnabled(!host::databaseLocation().empty());
    m_print->setEnabled(!m_printing && m_loanList->currentItem() != nullptr);
    m_mail->setEnabled(!m_printing && m_loanList->currentItem() != nullptr);
}

} // namespace tavro::app
