// A batch's reads: the reference rows kept once read, the loan's own rows
// read every time, the known count of MSP, and the batch's one view of the
// data that the workers share (an exported snapshot on PostgreSQL).
#include "host/batch_view.h"

#include "host/database.h"
#include "host/services.h"
#include "host/table.h"
#include "host/thread_state.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using tavro::test::exec;
using tavro::test::insert;

namespace host = tavro::host;

class BatchViewTest : public tavro::test::PerDatabaseTest {
protected:
    void TearDown() override
    {
        host::keepReferenceRows(false);
        host::setKnownRecordCount("MSP", -1);
        PerDatabaseTest::TearDown();
    }
    static host::TableError::Kind getClass(const std::string& clase, std::string& description)
    {
        host::ThreadState& t = host::threadState();
        t.CMPTable.clearBuffer();
        t.CMP.CLASE = clase;
        t.CMPTable.get();
        description = t.CMP.DESCRIPCION;
        return t.CMPTable.error().kind;
    }
};

using Kind = host::TableError::Kind;

// A worker reads a class, a missing class and a variable once; what changes
// in the database after that is not asked for again, while the employee (a
// loan's own row) is read anew.
TEST_P(BatchViewTest, ReferenceRowsAreKeptOnceReadAndTheLoansOwnRowsAreNot)
{
    ASSERT_TRUE(insert(tavro::test::loanClassRecord("EDUC", "Educacion")));
    ASSERT_TRUE(insert(tavro::test::employeeRecord("E1")));
    ASSERT_TRUE(exec("INSERT INTO VSV (NOMBRE, VALOR) VALUES ('Empresa', 'Primera')"));
    host::keepReferenceRows(true);

    std::string description;
    EXPECT_EQ(getClass("EDUC", description), Kind::None);
    EXPECT_EQ(description, "Educacion");
    EXPECT_EQ(getClass("NADA", description), Kind::NotFound);
    EXPECT_EQ(host::LEERVSV("Empresa", 0, "", "", "x", "", ""), "Primera");
    EXPECT_EQ(host::LEERVSV("Falta", 0, "", "", "uno", "", ""), "uno");

    ASSERT_TRUE(exec("UPDATE CMP SET DESCRIPCION = 'Cambiada'"));
    ASSERT_TRUE(insert(tavro::test::loanClassRecord("NADA", "Nueva")));
    ASSERT_TRUE(exec("UPDATE VSV SET VALOR = 'Segunda'"));
    ASSERT_TRUE(exec("INSERT INTO VSV (NOMBRE, VALOR) VALUES ('Falta', 'puesta')"));
    ASSERT_TRUE(exec("UPDATE EMP SET APELLIDOS = 'OTRO'"));

    EXPECT_EQ(getClass("EDUC", description), Kind::None);
    EXPECT_EQ(description, "Educacion");
    EXPECT_EQ(getClass("NADA", description), Kind::NotFound);
    EXPECT_EQ(host::LEERVSV("Empresa", 0, "", "", "x", "", ""), "Primera");
    // A variable kept as not set still gives each caller its own default.
    EXPECT_EQ(host::LEERVSV("Falta", 0, "", "", "dos", "", ""), "dos");
    host::ThreadState& t = host::threadState();
    t.EMPTable.clearBuffer();
    t.EMP.EMPLEADO = "E1";
    ASSERT_TRUE(t.EMPTable.get());
    EXPECT_EQ(t.EMP.APELLIDOS, "OTRO");

    // A new keeping reads again.
    host::keepReferenceRows(true);
    EXPECT_EQ(getClass("EDUC", description), Kind::None);
    EXPECT_EQ(description, "Cambiada");
    EXPECT_EQ(getClass("NADA", description), Kind::None);
    EXPECT_EQ(host::LEERVSV("Empresa", 0, "", "", "x", "", ""), "Segunda");
}

TEST_P(BatchViewTest, AKeptStatementGivesItsRowsAgainFromTheStart)
{
    ASSERT_TRUE(exec("INSERT INTO MAM (CODIGO, DESCRIPCION) VALUES ('A', 'uno'), ('B', 'dos')"));
    host::keepReferenceRows(true);
    host::ThreadState& t = host::threadState();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(t.MAMTable.setSql("SELECT * FROM MAM ORDER BY CODIGO"));
        ASSERT_TRUE(t.MAMTable.next());
        EXPECT_EQ(t.MAM.CODIGO, "A");
        ASSERT_TRUE(t.MAMTable.next());
        EXPECT_EQ(t.MAM.DESCRIPCION, "dos");
        EXPECT_FALSE(t.MAMTable.next());
        ASSERT_TRUE(exec("DELETE FROM MAM"));
    }
}

TEST_P(BatchViewTest, TheKnownCountOfMspIsTheProgressTotal)
{
    ASSERT_TRUE(insert(tavro::test::loanRecord("E1", "1")));
    host::ThreadState& t = host::threadState();
    EXPECT_EQ(t.MSPTable.records(), 1);
    host::setKnownRecordCount("MSP", 20000);
    EXPECT_EQ(t.MSPTable.records(), 20000);
    EXPECT_EQ(t.EMPTable.records(), 0);
    host::setKnownRecordCount("MSP", -1);
    EXPECT_EQ(t.MSPTable.records(), 1);
}

// What a worker reads on the batch's snapshot is the data as it stood when
// the runner began: a loan added after that is not there; outside the
// snapshot it is.
TEST_P(BatchViewTest, WorkersReadTheDataAsItStoodWhenTheBatchBegan)
{
    ASSERT_TRUE(insert(tavro::test::employeeRecord("E1")));
    std::string snapshot, error;
    ASSERT_TRUE(host::beginBatchView(snapshot, error)) << error;
    if (!postgres()) {
        EXPECT_TRUE(snapshot.empty());
        host::endBatchView();
        return;
    }
    ASSERT_FALSE(snapshot.empty());
    std::thread([] {
        host::ThreadState& t = host::threadState();
        t.EMP = tavro::test::employeeRecord("E2");
        EXPECT_TRUE(t.EMPTable.add()) << t.EMPTable.error().text;
    }).join();
    auto found = [](const std::string& snapshotName, const char* employee) {
        bool there = false;
        std::thread([&] {
            std::string why;
            ASSERT_TRUE(host::beginReads(snapshotName, why)) << why;
            host::ThreadState& t = host::threadState();
            t.EMPTable.clearBuffer();
            t.EMP.EMPLEADO = employee;
            there = t.EMPTable.get();
            host::endReads(false);
        }).join();
        return there;
    };
    EXPECT_TRUE(found(snapshot, "E1"));
    EXPECT_FALSE(found(snapshot, "E2"));
    EXPECT_TRUE(found("", "E2"));
    std::string why;
    EXPECT_FALSE(host::beginReads("1'; DROP TABLE EMP; --", why));
    EXPECT_NE(why.find("not the name of an exported snapshot"), std::string::npos) << why;
    host::endBatchView();
}

// A worker on PostgreSQL reads the loan and its employee in one round trip:
// the get of EMP that follows is answered from it, once, for that employee
// alone (a change made in between shows that it was not asked again, and a
// second get finds the change); its answers are those of the gets alone.
TEST_P(BatchViewTest, TheLoanBringsItsEmployeeInTheSameRoundTrip)
{
    if (!postgres())
        GTEST_SKIP() << "a round trip costs nothing on a SQLite file: each get reads alone";
    host::EMPRecord employee = tavro::test::employeeRecord("E1");
    employee.APELLIDOS = "PRIMERO";
    ASSERT_TRUE(insert(employee));
    ASSERT_TRUE(insert(tavro::test::loanRecord("E1", "L1")));
    ASSERT_TRUE(insert(tavro::test::loanRecord("E2", "L2"))); // no EMP row
    host::ThreadState& t = host::threadState();
    auto getLoan = [&t](const char* e, const char* l) {
        t.MSPTable.clearBuffer();
        t.MSP.EMPLEADO = e;
        t.MSP.N_PRESTAMO = l;
        return host::getLoanWithEmployee(t.MSPTable);
    };
    auto getEmployee = [&t](const char* e) {
        t.EMPTable.clearBuffer();
        t.EMP.EMPLEADO = e;
        t.EMPTable.get();
        return t.EMPTable.error();
    };
    // Before the statement is prepared (a single statement): the gets alone.
    ASSERT_TRUE(getLoan("E1", "L1")) << t.MSPTable.error().text;
    ASSERT_TRUE(exec("UPDATE EMP SET APELLIDOS = 'SEGUNDO'"));
    EXPECT_TRUE(getEmployee("E1").ok());
    EXPECT_EQ(t.EMP.APELLIDOS, "SEGUNDO");

    host::keepReferenceRows(true);
    host::prepareLoanWithEmployee();
    ASSERT_TRUE(getLoan("E1", "L1")) << t.MSPTable.error().text;
    EXPECT_EQ(t.MSP.N_PRESTAMO, "L1");
    ASSERT_TRUE(exec("UPDATE EMP SET APELLIDOS = 'TERCERO'"));
    EXPECT_TRUE(getEmployee("E1").ok());
    EXPECT_EQ(t.EMP.APELLIDOS, "SEGUNDO");
    EXPECT_TRUE(getEmployee("E1").ok());
    EXPECT_EQ(t.EMP.APELLIDOS, "TERCERO");

    // A get of another employee asks the database, and the one read ahead goes.
    ASSERT_TRUE(getLoan("E1", "L1"));
    ASSERT_TRUE(exec("UPDATE EMP SET APELLIDOS = 'CUARTO'"));
    EXPECT_EQ(getEmployee("E9").kind, Kind::NotFound);
    EXPECT_TRUE(getEmployee("E1").ok());
    EXPECT_EQ(t.EMP.APELLIDOS, "CUARTO");

    // An employee that is not there, and a loan that is not there, are said
    // as the gets alone say them.
    const host::TableError alone = getEmployee("E2");
    ASSERT_TRUE(getLoan("E2", "L2"));
    const host::TableError ahead = getEmployee("E2");
    EXPECT_EQ(ahead.kind, Kind::NotFound);
    EXPECT_EQ(ahead.text, alone.text);
    t.MSPTable.clearBuffer();
    t.MSP.EMPLEADO = "E1";
    t.MSP.N_PRESTAMO = "L9";
    EXPECT_FALSE(t.MSPTable.get());
    const std::string missing = t.MSPTable.error().text;
    EXPECT_FALSE(getLoan("E1", "L9"));
    EXPECT_EQ(t.MSPTable.error().kind, Kind::NotFound);
    EXPECT_EQ(t.MSPTable.error().text, missing);
}

INSTANTIATE_TEST_SUITE_P(Databases, BatchViewTest,
    ::testing::Values(tavro::test::Backend::Sqlite, tavro::test::Backend::Postgres),
    tavro::test::backendCaseName);

} // namespace
