// The batch form of the window toolkit: messages on standard error, answers
// from the command line, the stop message ending the process, and the
// installed toolkit being the one every caller reaches.
#include "platform/ui.h"
#include "support/recording_ui.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Answers that can be told apart from the default ones. The printer is not set, which the
// destination test relies on.
tavro::platform::BatchAnswers someAnswers()
{
    tavro::platform::BatchAnswers a;
    a.destination.destination = "MetaFile";
    a.destination.file = "/tmp/estado";
    a.destination.copies = 2;
    a.destination.landscape = true;
    a.previewPrints = false;
    return a;
}

TEST(BatchUi, MessagesGoToStandardErrorOneLineEach)
{
    auto ui = tavro::platform::makeBatchUi({});
    testing::internal::CaptureStderr();
    ui->messageBox("Empleado no localizado");
    ui->messageBox("Clase de Prestamo no encontrado");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Empleado no localizado\nClase de Prestamo no encontrado\n");
}

TEST(BatchUi, StopMessageGoesOnUnlessTheAnswerIsToEnd)
{
    for (bool stopEnds : { false, true }) {
        SCOPED_TRACE(stopEnds ? "--on-stop exit" : "--on-stop continue");
        tavro::platform::BatchAnswers a;
        a.stopEnds = stopEnds;
        auto ui = tavro::platform::makeBatchUi(a);
        testing::internal::CaptureStderr();
        // The toolkit itself only reports the answer: true to go on, false to end. Ending the
        // process is left to platform::stopMessage, tested next.
        EXPECT_EQ(ui->stopMessage("Unable to execute statement"), !stopEnds);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to execute statement\n");
    }
}

TEST(BatchUiDeathTest, TheStopMessageAnsweredEndEndsTheProcessAsEndedEarly)
{
    // In this style the test binary is started again for the child process, so threads of the
    // parent cannot disturb it. The toolkit is installed inside the statement and therefore only
    // in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            tavro::platform::BatchAnswers a;
            a.stopEnds = true;
            tavro::platform::installUi(tavro::platform::makeBatchUi(a));
            tavro::platform::stopMessage("near \"FROM\": syntax error");
        },
        ::testing::ExitedWithCode(2), "near \"FROM\": syntax error");
}

TEST(BatchUi, TheDestinationComesFromTheAnswers)
{
    auto ui = tavro::platform::makeBatchUi(someAnswers());
    tavro::platform::DestinationChoice choice;
    // Set beforehand to show that an answer without a printer leaves the caller's printer alone,
    // while the other fields are overwritten.
    choice.printer = "Actual";
    ui->chooseDestination(choice);
    EXPECT_TRUE(choice.chosen);
    EXPECT_EQ(choice.destination, "MetaFile");
    EXPECT_EQ(choice.file, "/tmp/estado");
    EXPECT_EQ(choice.copies, 2);
    EXPECT_TRUE(choice.landscape);
    EXPECT_EQ(choice.printer, "Actual") << "no --printer keeps the current printer";

    tavro::platform::BatchAnswers named = someAnswers();
    named.destination.printer = "Contabilidad";
    // choice still has chosen set to true from the first call, so the false expected below can
    // only come from these answers.
    named.destination.chosen = false;
    auto ui2 = tavro::platform::makeBatchUi(named);
    ui2->chooseDestination(choice);
    EXPECT_EQ(choice.printer, "Contabilidad");
    EXPECT_FALSE(choice.chosen);
}

TEST(BatchUi, PreviewAnswersAsTold)
{
    EXPECT_FALSE(tavro::platform::makeBatchUi(someAnswers())->preview({ "a.wmf" }));
    EXPECT_TRUE(tavro::platform::makeBatchUi({})->preview({ "a.wmf" }));
}

TEST(BatchUi, TheProgressWindowIsSilentWhenStandardErrorIsNoTerminal)
{
    // Captured standard error is a file, not a terminal.
    auto ui = tavro::platform::makeBatchUi({});
    testing::internal::CaptureStderr();
    {
        // The inner scope destroys the window before the capture is read, so anything written
        // while it closes would be noticed too.
        auto w = ui->createProgressWindow("P1$PROGRESSWINDOW");
        w->open();
        w->setTitle("Generando Reporte");
        for (int v = 0; v <= 100; v += 10)
            w->redraw(v);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Standard error on a pseudo terminal for the life of the object; text()
// gives what was written to it.
class TerminalStderr {
public:
    // If any step fails, the constructor returns with m_saved still at -1: standard error is
    // untouched, ok() is false and the test is skipped.
    TerminalStderr()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        const int slave = open(ptsname(m_master), O_RDWR | O_NOCTTY);
        if (slave < 0)
            return;
        // Text still buffered belongs to the old standard error and has to leave before the
        // descriptor is switched.
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(slave, STDERR_FILENO);
        // Descriptor 2 now keeps the slave side open, so this second descriptor is not needed.
        close(slave);
    }
    ~TerminalStderr()
    {
        restore();
        if (m_master >= 0)
            close(m_master);
    }
    bool ok() const { return m_saved >= 0; }
    std::string text()
    {
        // Restoring first flushes the last output into the terminal. It also ends the redirection,
        // so text() belongs after the last write, and ok() is false from then on.
        restore();
        std::string out;
        // Without this, a read could wait forever once the output is used up; now it fails and
        // ends the loop.
        fcntl(m_master, F_SETFL, O_NONBLOCK);
        char buf[4096];
        ssize_t n;
        while ((n = read(m_master, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }

private:
    // Setting m_saved to -1 makes a second call do nothing, so the destructor can follow text(),
    // or a constructor that gave up early.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    int m_master = -1;
    int m_saved = -1;
};

std::string withoutCarriageReturnsOfTheTerminal(std::string s)
{
    // The terminal turns the closing "\n" into "\r\n".
    std::string out;
    // Only a "\r" directly before "\n" is dropped: "100%\r\n" becomes "100%\n", while the "\r"
    // that starts each drawing stays.
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n'))
            out += s[i];
    return out;
}

TEST(BatchUi, TheProgressWindowIsAProgressLineOnATerminal)
{
    auto ui = tavro::platform::makeBatchUi({});
    // Has to stand before createProgressWindow, so that the window finds a terminal on standard
    // error.
    TerminalStderr term;
    if (!term.ok())
        GTEST_SKIP() << "no pseudo terminal on this machine";
    {
        auto w = ui->createProgressWindow("P1$PROGRESSWINDOW");
        w->setTitle("Generando Reporte");
        w->redraw(5); // not open yet: nothing drawn
        // Opening draws the value given earlier, which is why the expected text starts with 5%.
        w->open();
        // A started tenth fills a whole cell: 5 % shows one mark, 42 % shows five and 100 % all
        // ten.
        w->redraw(42);
        w->redraw(42); // the same value is not drawn again
        w->redraw(100);
        // A value above 100 adds nothing: the expected text ends with the 100% drawing and a
        // single line end.
        w->redraw(150);
    }
    EXPECT_EQ(withoutCarriageReturnsOfTheTerminal(term.text()),
        "\rGenerando Reporte [#         ] 5%"
        "\rGenerando Reporte [#####     ] 42%"
        "\rGenerando Reporte [##########] 100%\n");
}

TEST(BatchUi, NoProgressLineWhenTurnedOff)
{
    tavro::platform::BatchAnswers a;
    a.progressLine = false;
    auto ui = tavro::platform::makeBatchUi(a);
    // A terminal is needed here because without one the line is silent anyway, and the test would
    // not show that progressLine has any effect.
    TerminalStderr term;
    if (!term.ok())
        GTEST_SKIP() << "no pseudo terminal on this machine";
    {
        auto w = ui->createProgressWindow("Generando Reporte");
        w->open();
        w->redraw(50);
    }
    EXPECT_EQ(term.text(), "");
}

TEST(BatchUi, TheInstalledToolkitServesEveryThread)
{
    tavro::platform::installUi(tavro::platform::makeBatchUi(someAnswers()));
    tavro::platform::Ui* seen = nullptr;
    std::thread t([&] { seen = &tavro::platform::ui(); });
    // Joining makes sure the thread has stored its pointer before it is compared. A toolkit kept
    // per thread would give a different address.
    t.join();
    EXPECT_EQ(seen, &tavro::platform::ui());
    tavro::platform::DestinationChoice choice;
    tavro::platform::ui().chooseDestination(choice);
    EXPECT_EQ(choice.destination, "MetaFile");

    // A second install replaces the first toolkit for later calls; choice still holds "MetaFile",
    // so the change shows in its destination.
    tavro::platform::installUi(tavro::platform::makeBatchUi({}));
    tavro::platform::ui().chooseDestination(choice);
    EXPECT_EQ(choice.destination, "");
}

} // namespace

// A decorator built on the forwarding base that overrides one call still
// hands every other call, with its answer, to the toolkit it wraps.
TEST(ForwardingUi, EveryCallNotOverriddenReachesTheInnerToolkitWithItsAnswer)
{
    class CountingStops : public tavro::platform::ForwardingUi {
    public:
        using ForwardingUi::ForwardingUi;
        bool stopMessage(const std::string& text) override
        {
            ++stops;
            // The call goes to the wrapped toolkit through inner(); calling stopMessage here
            // directly would recurse without end.
            return inner().stopMessage(text);
        }
        int stops = 0;
    };
    tavro::test::RecordingUi::Shared shared;
    tavro::platform::DestinationChoice answer;
    answer.destination = "MetaFile";
    answer.file = "/tmp/pages";
    // The decorator takes ownership of the wrapped toolkit, so the test keeps shared to see what
    // arrived. The false is the preview answer expected further down.
    CountingStops ui(std::make_unique<tavro::test::RecordingUi>(answer, false, shared));

    ui.messageBox("first");
    EXPECT_TRUE(ui.stopMessage("second"));
    tavro::platform::DestinationChoice choice;
    ui.chooseDestination(choice);
    auto window = ui.createProgressWindow("Buscando Libranza");
    ASSERT_NE(window, nullptr);
    // The window handed out is the inner toolkit's own, so its redraws are recorded in shared
    // without passing the decorator again.
    window->redraw(40);
    EXPECT_FALSE(ui.preview({ "p001.wmf" }));

    EXPECT_EQ(ui.stops, 1);
    EXPECT_EQ(shared.messages, std::vector<std::string> { "first" });
    EXPECT_EQ(shared.stops, std::vector<std::string> { "second" });
    EXPECT_EQ(choice.destination, "MetaFile");
    EXPECT_EQ(choice.file, "/tmp/pages");
    EXPECT_EQ(shared.redraws, std::vector<int> { 40 });
    ASSERT_EQ(shared.previews.size(), 1u);
    EXPECT_EQ(shared.previews[0], std::vector<std::string> { "p001.wmf" });
}
