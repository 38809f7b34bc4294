// The table layer on a real SQLite file and a real PostgreSQL server: gets by
// key, reading rows into buffers (widths, codes, dates, bad values), counts,
// SQL statements and their errors, row order, trace row numbering.
#include "host/table.h"

#include "host/database.h"
#include "platform/date.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <sstream>

namespace {

using tavro::host::TableError;
using tavro::test::Backend;

// Each TEST_P of this fixture runs once per backend given in the instantiation at the end. Where
// the databases differ in what they accept, a test asks postgres() which one it has.
class TableTest : public tavro::test::PerDatabaseTest {
protected:
    // Replaces a table by one whose listed columns are text, as a host's own
    // tools might have made it, so that any value can be stored in them.
    void recreateWithTextColumns(const std::string& table, const std::string& columns)
    {
        // The column types of an existing table are not changed in place: it is dropped with its
        // rows, so this has to come before a test stores anything in it.
        ASSERT_TRUE(tavro::test::exec("DROP TABLE " + table));
        ASSERT_TRUE(tavro::test::exec("CREATE TABLE " + table + " (" + columns + ")"));
    }
};

using tavro::test::backendCaseName;

TEST_P(TableTest, GetByKeyIgnoresTrailingBlanksOfTheKey)
{
    ASSERT_TRUE(tavro::test::insert(tavro::test::employeeRecord("3", "Q1", "C1")));
    // A key "30" beside "3" shows that the blanks are dropped and not matched as a prefix: "3 "
    // must find "3" alone.
    ASSERT_TRUE(tavro::test::insert(tavro::test::employeeRecord("30", "Q2", "C2")));

    tavro::host::EMPRecord emp;
    tavro::host::Table<tavro::host::EMPRecord> table(emp);
    for (const char* key : { "3", "3 ", "3    " }) {
        SCOPED_TRACE(std::string("key '") + key + "'");
        // Empties the row read by the pass before, which holds the same values and would otherwise
        // satisfy the checks even if get() read nothing.
        table.clearBuffer();
        emp.EMPLEADO = key;
        ASSERT_TRUE(table.get()) << table.error().text;
        // The stored key replaces the one asked with, so the blanks are gone from the buffer after
        // a successful get().
        EXPECT_EQ(emp.EMPLEADO, "3");
        EXPECT_EQ(emp.TIPO_NOM, "Q1");
        EXPECT_EQ(emp.CLASE_NOM, "C1");
    }
}

TEST_P(TableTest, GetOfAMissingKeyIsNotFoundAndLeavesTheBuffer)
{
    ASSERT_TRUE(tavro::test::insert(tavro::test::employeeRecord("3")));
    // "ZZ" marks the buffer: it is still there afterwards only if a failed get() leaves the other
    // fields alone.
    tavro::host::EMPRecord emp = tavro::test::employeeRecord("4", "ZZ");
    tavro::host::Table<tavro::host::EMPRecord> table(emp);
    EXPECT_FALSE(table.get());
    EXPECT_EQ(table.error().kind, TableError::Kind::NotFound);
    EXPECT_NE(table.error().text.find("EMPLEADO '4'"), std::string::npos) << table.error().text;
    EXPECT_EQ(emp.TIPO_NOM, "ZZ");

    // A later get that succeeds clears the error state.
    emp.EMPLEADO = "3";
    EXPECT_TRUE(table.get());
    EXPECT_TRUE(table.error().ok());
}

// The key of PCD has seven columns, and get() takes them from the buffer's own fields. A second
// row differs in PERIODO alone, so leaving the last column out of the condition could return the
// wrong figures.
TEST_P(TableTest, GetByAKeyOfSevenColumns)
{
    tavro::host::PCDRecord row;
    tavro::host::clearRecord(row);
    row.TIPO_NOM = "Q";
    row.CLASE_NOM = "C";
    row.EMPLEADO = "E1";
    row.N_PRESTAMO = "L1";
    row.ANO = "2021";
    row.MES = "01";
    row.PERIODO = "1";
    row.ACUM_ANT = 100;
    row.ACUM_ACT = 250.5;
    row.VLR_INT = 12;
    ASSERT_TRUE(tavro::test::insert(row));
    tavro::host::PCDRecord other = row;
    other.PERIODO = "2";
    other.VLR_INT = 99;
    ASSERT_TRUE(tavro::test::insert(other));

    tavro::host::PCDRecord pcd = row;
    // The buffer starts as a copy of the stored row, so its figures are zeroed; what is checked
    // below must have come from the database: 250.5 - 100 = 150.5.
    pcd.ACUM_ANT = pcd.ACUM_ACT = pcd.VLR_INT = 0;
    tavro::host::Table<tavro::host::PCDRecord> table(pcd);
    ASSERT_TRUE(table.get()) << table.error().text;
    EXPECT_EQ(pcd.ACUM_ACT - pcd.ACUM_ANT, 150.5);
    EXPECT_EQ(pcd.VLR_INT, 12);

    pcd.PERIODO = "3";
    EXPECT_FALSE(table.get());
    EXPECT_EQ(table.error().kind, TableError::Kind::NotFound);
}

// DESCRIPCION holds 30 characters. The values are stored by plain SQL, so that the cutting seen
// here is that of reading, not of adding.
TEST_P(TableTest, TextsAreCutToTheirWidthInCharacters)
{
    struct Case {
        const char* name;
        std::string stored;
        std::string read;
    };
    const std::string n30(30, 'N');
    // Thirty characters but 60 bytes in UTF-8. A cut at 30 bytes would leave 15 of them, and one
    // at an odd byte would split a character.
    std::string enye30;
    for (int i = 0; i < 30; ++i)
        enye30 += "ñ";
    // The case with blanks beyond the width combines both rules: 28 letters and 4 blanks are cut
    // to 30 characters, then the 2 blanks left are dropped, which gives 28.
    const Case cases[] = {
        { "exactly the width", n30, n30 },
        { "one character over", n30 + "X", n30 },
        { "far over", n30 + n30, n30 },
        { "accented, one over", enye30 + "é", enye30 },
        { "trailing blanks dropped", "ABC   ", "ABC" },
        { "leading blanks kept", "  ABC", "  ABC" },
        { "blanks beyond the width", n30.substr(0, 28) + "    ", n30.substr(0, 28) },
        { "empty", "", "" },
    };
    int key = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a loan number of its own, so its get() cannot return the row of an
        // earlier case.
        const std::string k = std::to_string(++key);
        ASSERT_TRUE(
            tavro::test::exec("INSERT INTO MSP (EMPLEADO, N_PRESTAMO, DESCRIPCION) VALUES ('E', '"
                + k + "', '" + c.stored + "')"));
        tavro::host::MSPRecord msp = tavro::test::loanRecord("E", k);
        tavro::host::Table<tavro::host::MSPRecord> table(msp);
        ASSERT_TRUE(table.get()) << table.error().text;
        EXPECT_EQ(msp.DESCRIPCION, c.read);
    }
}

TEST_P(TableTest, OneCharacterCodesHoldExactlyOneCharacter)
{
    struct Case {
        const char* stored; // SQL literal
        const char* read;
    };
    // The stored values are SQL literals with their quotes, so that NULL can be told from the
    // empty text. Both read as one blank, a longer text keeps its first character, and "é" counts
    // as one character although it is two bytes.
    const Case cases[] = { { "'P'", "P" }, { "''", " " }, { "NULL", " " }, { "'AB'", "A" },
        { "' '", " " }, { "'é'", "é" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(tavro::test::exec("DELETE FROM LIB"));
        ASSERT_TRUE(tavro::test::exec(
            std::string("INSERT INTO LIB (EMPLEADO, N_PRESTAMO, VAL_POR, TP_CUOTA, TP_CPTO) "
                        "VALUES ('E', 'L', ")
            + c.stored + ", " + c.stored + ", " + c.stored + ")"));
        tavro::host::LIBRecord lib;
        tavro::host::Table<tavro::host::LIBRecord> table(lib);
        ASSERT_TRUE(table.setSql("SELECT * FROM LIB")) << table.error().driverMessage;
        ASSERT_TRUE(table.next()) << table.error().text;
        EXPECT_EQ(lib.VAL_POR, c.read);
        EXPECT_EQ(lib.TP_CUOTA, c.read);
        EXPECT_EQ(lib.TP_CPTO, c.read);
        // CPTO_ASOC was left out of the INSERT and is NULL. As an ordinary text it reads as empty,
        // unlike the one-character codes, which read as a blank.
        EXPECT_EQ(lib.CPTO_ASOC, "");
    }

    // A cleared buffer holds a blank in each code, and adding it stores none.
    tavro::host::LIBRecord lib;
    // A buffer just cleared must already satisfy the rule of one character, before any row was
    // read into it.
    tavro::host::clearRecord(lib);
    EXPECT_EQ(lib.TP_CUOTA, " ");
    ASSERT_TRUE(tavro::test::exec("DELETE FROM LIB"));
    ASSERT_TRUE(tavro::test::insert(lib));
    EXPECT_EQ(tavro::test::countRows("SELECT * FROM LIB WHERE TP_CUOTA = ''"), 1);
}

TEST_P(TableTest, DatesAndNumbersSurviveAddAndGet)
{
    // Besides a leap day and the end of a century year, the list has both ends of the five-digit
    // serials and 0, which stands for no date.
    const int32_t serials[] = { tavro::platform::dateSerial(1, 1, 2021),
        tavro::platform::dateSerial(2, 29, 2024), tavro::platform::dateSerial(12, 31, 1999),
        tavro::platform::kFirstFiveDigitSerial, tavro::platform::kLastFiveDigitSerial, 0 };
    int key = 0;
    for (int32_t serial : serials) {
        SCOPED_TRACE("serial " + std::to_string(serial));
        tavro::host::MSPRecord row = tavro::test::loanRecord("E", std::to_string(++key));
        row.F_INICIO = serial;
        row.F_PRESTAMO = serial;
        row.VALOR = 19712.53;
        // The sum is not exactly 0.3 in binary, and the check below compares for equality, so a
        // number written with too few digits on its way to the database would fail.
        row.I = 0.1 + 0.2;
        row.Cuota = -1234567.891;
        row.PLAZO = -7;
        // The largest value an int32_t can hold; a column or conversion that is narrower would not
        // give it back.
        row.AMORTIZACION = 2147483647;
        ASSERT_TRUE(tavro::test::insert(row));

        tavro::host::MSPRecord msp = tavro::test::loanRecord("E", row.N_PRESTAMO);
        tavro::host::Table<tavro::host::MSPRecord> table(msp);
        ASSERT_TRUE(table.get()) << table.error().text;
        EXPECT_EQ(msp.F_INICIO, serial);
        EXPECT_EQ(msp.F_PRESTAMO, serial);
        EXPECT_EQ(msp.F_APROBADO, 0);
        EXPECT_EQ(msp.VALOR, 19712.53);
        EXPECT_EQ(msp.I, 0.1 + 0.2);
        EXPECT_EQ(msp.Cuota, -1234567.891);
        EXPECT_EQ(msp.PLAZO, -7);
        EXPECT_EQ(msp.AMORTIZACION, 2147483647);
    }
    // Stored as the database's date: comparable with an ISO date literal,
    // and an empty date as NULL.
    EXPECT_EQ(tavro::test::countRows("SELECT * FROM MSP WHERE F_INICIO = '2021-01-01'"), 1);
    // The two rows are 2024-02-29 itself and the last five-digit serial. The row without a date is
    // not counted, since a comparison with NULL does not hold.
    EXPECT_EQ(tavro::test::countRows("SELECT * FROM MSP WHERE F_INICIO >= '2024-02-29'"), 2);
    EXPECT_EQ(tavro::test::countRows("SELECT * FROM MSP WHERE F_INICIO IS NULL"), 1);
}

TEST_P(TableTest, EmptyAndNullDatesReadAsZero)
{
    ASSERT_TRUE(tavro::test::exec("INSERT INTO MSP (EMPLEADO, N_PRESTAMO, F_INICIO, F_PRESTAMO) "
                                  "VALUES ('E', '1', NULL, '2021-01-01')"));
    // PostgreSQL refuses an empty text in a date column, so this second row exists on SQLite alone
    // and the row count at the end differs by backend.
    if (!postgres()) {
        ASSERT_TRUE(tavro::test::exec("INSERT INTO MSP (EMPLEADO, N_PRESTAMO, F_INICIO, "
                                      "F_PRESTAMO) VALUES ('E', '2', '', '2021-01-01')"));
    }
    tavro::host::MSPRecord msp;
    tavro::host::Table<tavro::host::MSPRecord> table(msp);
    ASSERT_TRUE(table.setSql("SELECT * FROM MSP ORDER BY N_PRESTAMO"));
    int rows = 0;
    while (table.next()) {
        ++rows;
        EXPECT_EQ(msp.F_INICIO, 0);
        // 80358 is the serial of 2021-01-01. It shows that the row was really read, while the
        // empty date beside it gave 0.
        EXPECT_EQ(msp.F_PRESTAMO, 80358);
    }
    EXPECT_TRUE(table.error().ok()) << table.error().text;
    EXPECT_EQ(rows, postgres() ? 1 : 2);
}

TEST_P(TableTest, AValueThatIsNotOfItsTypeIsABadValueNamingIt)
{
    // Text columns where the date and the amounts belong, so that any text
    // can stand in them on either database.
    recreateWithTextColumns("LIB",
        "EMPLEADO TEXT, N_PRESTAMO TEXT, CPTO_ASOC TEXT, VAL_POR TEXT, "
        "TP_CUOTA TEXT, TP_CPTO TEXT, FECHA TEXT, VALOR TEXT, "
        "ACUM_PAG TEXT, VALOR2 TEXT");
    struct Case {
        const char* column;
        const char* value;
        const char* message;
    };
    // The dates fail in different ways: 2021-02-30 and 2021-13-01 have the right form but name no
    // day of the calendar, and the third is no date at all. A comma is not taken as a decimal
    // point. 1e999 is written as a number but exceeds even a double, so its message speaks of the
    // size and not of the form.
    const Case cases[] = {
        { "FECHA", "2021-02-30", "LIB.FECHA of row 17 is '2021-02-30', not a date" },
        { "FECHA", "mañana", "LIB.FECHA of row 17 is 'mañana', not a date" },
        { "FECHA", "2021-13-01", "LIB.FECHA of row 17 is '2021-13-01', not a date" },
        { "VALOR", "abc", "LIB.VALOR of row 17 is 'abc', not a number" },
        { "VALOR", "12,5", "LIB.VALOR of row 17 is '12,5', not a number" },
        { "ACUM_PAG", "1e999",
            "LIB.ACUM_PAG of row 17 is '1e999', more than an amount can be (its magnitude must "
            "stay below 1e20)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value);
        // The table is filled anew for each case, which keeps the bad row at number 17 as the
        // message expects.
        ASSERT_TRUE(tavro::test::exec("DELETE FROM LIB"));
        // Sixteen readable rows, dated 1 to 16 January. Days below 10 get a leading zero so that
        // the text is an ISO date.
        for (int i = 1; i <= 16; ++i)
            ASSERT_TRUE(tavro::test::exec(
                "INSERT INTO LIB (EMPLEADO, N_PRESTAMO, FECHA, VALOR, ACUM_PAG) VALUES ('E', 'L', "
                "'2021-01-"
                + std::string(i < 10 ? "0" : "") + std::to_string(i) + "', '1.5', '0')"));
        std::string bad = "INSERT INTO LIB (EMPLEADO, N_PRESTAMO, FECHA, VALOR, ACUM_PAG) VALUES "
                          "('E', 'L', '2021-01-31', '2', '0')";
        ASSERT_TRUE(tavro::test::exec(bad));
        // The row is stored with good values first and then spoiled in one column. Its date, the
        // 31st, occurs once, so the UPDATE changes no other row.
        ASSERT_TRUE(tavro::test::exec(std::string("UPDATE LIB SET ") + c.column + " = '" + c.value
            + "' WHERE FECHA = '2021-01-31'"));

        // In the statement below VALOR2 is NULL and EMPLEADO equal in all rows, so the CASE
        // decides: it gives 1 to the bad row alone. That row is found by its bad date in the FECHA
        // cases and by 2021-01-31 in the others.
        tavro::host::LIBRecord lib;
        tavro::host::Table<tavro::host::LIBRecord> table(lib);
        // Row 17 is the bad one: the good rows sort before it.
        ASSERT_TRUE(table.setSql("SELECT * FROM LIB ORDER BY VALOR2, EMPLEADO, CASE WHEN FECHA = '"
            + std::string(c.column == std::string("FECHA") ? c.value : "2021-01-31")
            + "' THEN 1 ELSE 0 END, FECHA"))
            << table.error().driverMessage;
        int good = 0;
        // next() answers false at a bad value just as at the end of the result, so the loop leaves
        // after 16 rows. Only error() tells the two apart, and it has to be read before the next
        // call changes it.
        while (table.next()) {
            ++good;
            EXPECT_EQ(lib.VALOR, 1.5);
        }
        EXPECT_EQ(good, 16);
        EXPECT_EQ(table.error().kind, TableError::Kind::BadValue);
        EXPECT_EQ(table.error().text, c.message);
    }
}

// SQLite keeps whatever text is put in a REAL or DATE column of the host's
// own schema, and hands the text back.
TEST_P(TableTest, TextInTheNumberAndDateColumnsOfTheSchemaIsABadValue)
{
    if (postgres())
        GTEST_SKIP() << "PostgreSQL refuses such values when they are stored";
    ASSERT_TRUE(tavro::test::exec("INSERT INTO LIB (EMPLEADO, FECHA, VALOR) VALUES ('E', "
                                  "'2021-01-01', 'abc')"));
    ASSERT_TRUE(tavro::test::exec("INSERT INTO LIB (EMPLEADO, FECHA, VALOR) VALUES ('F', "
                                  "'2021-02-30', 5)"));
    tavro::host::LIBRecord lib;
    tavro::host::Table<tavro::host::LIBRecord> table(lib);
    // The order puts the bad amount of "E" in row 1 and the bad date of "F" in row 2, as the
    // messages below expect.
    ASSERT_TRUE(table.setSql("SELECT * FROM LIB ORDER BY EMPLEADO"));
    EXPECT_FALSE(table.next());
    EXPECT_EQ(table.error().kind, TableError::Kind::BadValue);
    EXPECT_EQ(table.error().text, "LIB.VALOR of row 1 is 'abc', not a number");
    // A bad row is passed over: the next call goes on with row 2 and reports its own error, and
    // the third one finds the end. A caller that takes the first false for the end would miss the
    // rows that follow.
    EXPECT_FALSE(table.next());
    EXPECT_EQ(table.error().text, "LIB.FECHA of row 2 is '2021-02-30', not a date");
    EXPECT_FALSE(table.next());
    EXPECT_TRUE(table.error().ok()) << "then the end of the result";
}

// A row read by get() has no number in a result, so the message identifies it by its key column
// and value instead.
TEST_P(TableTest, ABadValueInARowGotByKeyNamesTheKey)
{
    recreateWithTextColumns("CMP",
        "CLASE TEXT PRIMARY KEY, DESCRIPCION TEXT, CPTO_INT TEXT, "
        "CPTO_SEG TEXT, TOPE_SEG TEXT");
    ASSERT_TRUE(tavro::test::exec("INSERT INTO CMP (CLASE, TOPE_SEG) VALUES ('A1', 'mil')"));
    tavro::host::CMPRecord cmp = tavro::test::loanClassRecord("A1");
    tavro::host::Table<tavro::host::CMPRecord> table(cmp);
    EXPECT_FALSE(table.get());
    EXPECT_EQ(table.error().kind, TableError::Kind::BadValue);
    EXPECT_EQ(table.error().text, "CMP.TOPE_SEG of row with key CLASE 'A1' is 'mil', not a number");
}

// The PCD rows of one loan, read at once by the loan's four key fields, as
// different hosts' schemas hold them.
class KeyRangeTest : public TableTest {
protected:
    struct Schema {
        const char* name;
        const char* periodColumns; // ANO, MES and PERIODO
        const char* figureType; // ACUM_ANT, ACUM_ACT and VLR_INT
    };
    // Makes PCD anew with the given column types; false (with why) when the
    // backend has no such types.
    bool makeTable(const Schema& schema, std::string& why)
    {
        QSqlQuery q(tavro::host::connection());
        // The result is not checked: were the old table still there, the CREATE below would fail
        // and give the reason.
        q.exec(QStringLiteral("DROP TABLE PCD"));
        const std::string figures = schema.figureType;
        // The primary key over all seven columns is what lets store() report two keys that the
        // database takes as equal. How they compare depends on the period columns' types.
        const std::string sql = std::string("CREATE TABLE PCD (TIPO_NOM TEXT, CLASE_NOM TEXT, "
                                            "EMPLEADO TEXT, N_PRESTAMO TEXT, ")
            + schema.periodColumns + ", ACUM_ANT " + figures + ", ACUM_ACT " + figures
            + ", VLR_INT " + figures
            + ", PRIMARY KEY (TIPO_NOM, CLASE_NOM, EMPLEADO, N_PRESTAMO, ANO, MES, PERIODO))";
        if (!q.exec(QString::fromStdString(sql))) {
            why = q.lastError().text().toStdString();
            return false;
        }
        return true;
    }
    // Stores a row as given, blanks and all; false when the table refuses
    // it (a figure that is no number, a key the table takes as one stored).
    static bool store(const char* employee, const char* loan, const char* ano, const char* mes,
        const char* periodo, const char* acumAct)
    {
        QSqlQuery q(tavro::host::connection());
        // The first five values are put between quotes, while acumAct goes in bare: "300" is
        // stored as a number and "'mucho'", with its own quotes, as a text. The other two figures
        // are fixed at 100 and 7.
        return q.exec(QString::fromStdString(std::string("INSERT INTO PCD VALUES ('Q', 'C', '")
            + employee + "', '" + loan + "', '" + ano + "', '" + mes + "', '" + periodo + "', 100, "
            + acumAct + ", 7)"));
    }
    static std::string shown(const tavro::host::PCDRecord& r)
    {
        // The quotes make trailing blanks visible, and one string covers the whole row, so a
        // single comparison finds a difference in any of its ten fields.
        std::ostringstream os;
        os << "'" << r.TIPO_NOM << "' '" << r.CLASE_NOM << "' '" << r.EMPLEADO << "' '"
           << r.N_PRESTAMO << "' '" << r.ANO << "' '" << r.MES << "' '" << r.PERIODO << "' "
           << r.ACUM_ANT << " " << r.ACUM_ACT << " " << r.VLR_INT;
        return os.str();
    }
    static void setKey(tavro::host::PCDRecord& r, const char* employee, const char* ano,
        const char* mes, const char* periodo)
    {
        // Clearing first removes the figures of an earlier read, so that they cannot pass for the
        // answer of the next one. "Q" and "C" are the values store() writes, and the loan is fixed
        // at "L1".
        tavro::host::clearRecord(r);
        r.TIPO_NOM = "Q";
        r.CLASE_NOM = "C";
        r.EMPLEADO = employee;
        r.N_PRESTAMO = "L1";
        r.ANO = ano;
        r.MES = mes;
        r.PERIODO = periodo;
    }
};

// The plain get() serves as the reference: for each schema and key, the get() from a range read
// beforehand must give the same answer, the same error kind and text, and the same buffer. No
// expected values are written down, because they differ between the databases.
TEST_P(KeyRangeTest, AGetFromTheRangeAnswersAsTheGetByKey)
{
    // The schemas differ in when two period keys count as equal, which a comparison in memory
    // cannot know. '2022 ' and '2022' are the same key in a CHAR column on PostgreSQL but not in a
    // TEXT one, and 'A' finds 'a' only where the column ignores case.
    const Schema schemas[] = {
        { "the host's own types", "ANO TEXT, MES TEXT, PERIODO TEXT", "DOUBLE PRECISION" },
        { "every column a text", "ANO TEXT, MES TEXT, PERIODO TEXT", "TEXT" },
        // PostgreSQL pads such texts and compares them without their blanks.
        { "period fields of fixed width", "ANO CHAR(4), MES CHAR(2), PERIODO CHAR(2)", "TEXT" },
        // SQLite compares such texts without regard to case.
        { "case-blind period fields", "ANO TEXT, MES TEXT, PERIODO TEXT COLLATE NOCASE", "TEXT" },
    };
    struct Key {
        const char* name;
        const char* employee;
        const char* ano;
        const char* mes;
        const char* periodo;
    } keys[] = {
        { "a period of the loan", "E1", "2021", "01", "1" },
        { "another period of the same month", "E1", "2021", "02", "2" },
        { "a missing period", "E1", "2021", "04", "1" },
        { "a period of another loan only", "E1", "2021", "03", "1" },
        { "trailing blanks in the key", "E1", "2021", "02 ", "1 " },
        { "a key stored with a trailing blank", "E1", "2022", "01", "1" },
        { "a key stored with and without a trailing blank", "E1", "2025", "01", "1" },
        { "a key stored in another case", "E1", "2023", "01", "A" },
        { "a key in the case stored", "E1", "2023", "01", "a" },
        { "an unreadable row", "E1", "2024", "01", "1" },
        { "another employee, outside the range", "E2", "2021", "01", "1" },
    };
    for (const Schema& schema : schemas) {
        SCOPED_TRACE(schema.name);
        std::string why;
        if (!makeTable(schema, why)) {
            // PostgreSQL knows no NOCASE collation.
            EXPECT_TRUE(postgres()) << why;
            continue;
        }
        // Rows of loan L1 of employee E1 make up the range. Some are ordinary, others have a
        // trailing blank, a lower-case period or a figure that is no number, so that each key
        // above meets its own situation.
        ASSERT_TRUE(store("E1", "L1", "2021", "01", "1", "300"));
        ASSERT_TRUE(store("E1", "L1", "2021", "02", "1", "400"));
        ASSERT_TRUE(store("E1", "L1", "2021", "02", "2", "500"));
        ASSERT_TRUE(store("E1", "L1", "2022 ", "01", "1", "600"));
        ASSERT_TRUE(store("E1", "L1", "2025", "01", "1", "700"));
        // The outcome is left open: where blanks do not count this is the key of the row before
        // and is refused, elsewhere both rows are kept.
        store("E1", "L1", "2025 ", "01", "1", "800"); // one key with fixed-width fields
        ASSERT_TRUE(store("E1", "L1", "2023", "01", "a", "900"));
        store("E1", "L1", "2024", "01", "1", "'mucho'"); // only in a text column
        // These two rows lie outside the range, one by its loan and one by its employee. The first
        // must not answer for L1; the second must still be found when its own key is asked for.
        ASSERT_TRUE(store("E1", "L2", "2021", "03", "1", "1000"));
        ASSERT_TRUE(store("E2", "L1", "2021", "01", "1", "1100"));

        tavro::host::PCDRecord pcd;
        tavro::host::Table<tavro::host::PCDRecord> table(pcd);
        tavro::host::KeyRange<tavro::host::PCDRecord> range;
        // The range is read with the first four key fields, TIPO_NOM to N_PRESTAMO, so the three
        // period fields can stay empty. The range then serves all the keys below without being
        // read again.
        setKey(pcd, "E1", "", "", "");
        ASSERT_TRUE(table.readKeyRange(4, range)) << table.error().text;
        for (const Key& key : keys) {
            SCOPED_TRACE(key.name);
            setKey(pcd, key.employee, key.ano, key.mes, key.periodo);
            const bool byKey = table.get();
            // Both the error and the row are copied, because the second get() works on the same
            // table and buffer and overwrites them.
            const TableError byKeyError = table.error();
            const std::string byKeyRow = shown(pcd);

            // The key is set again, since a successful get() puts the stored key and figures in
            // the buffer; without this the second call might ask for a different key.
            setKey(pcd, key.employee, key.ano, key.mes, key.periodo);
            EXPECT_EQ(table.get(range), byKey);
            EXPECT_EQ(table.error().kind, byKeyError.kind);
            EXPECT_EQ(table.error().text, byKeyError.text);
            EXPECT_EQ(shown(pcd), byKeyRow);
        }
    }
}

// Emptying the table after the range was read separates the two sources: a row that is still found
// can only have come from the range.
TEST_P(KeyRangeTest, TheRangeAnswersWithoutTheDatabaseWhereTheAnswerIsSure)
{
    std::string why;
    ASSERT_TRUE(makeTable({ "texts", "ANO TEXT, MES TEXT, PERIODO TEXT", "TEXT" }, why)) << why;
    ASSERT_TRUE(store("E1", "L1", "2021", "01", "1", "300"));
    ASSERT_TRUE(store("E1", "L1", "2022 ", "01", "1", "600"));
    tavro::host::PCDRecord pcd;
    tavro::host::Table<tavro::host::PCDRecord> table(pcd);
    tavro::host::KeyRange<tavro::host::PCDRecord> range;
    setKey(pcd, "E1", "", "", "");
    ASSERT_TRUE(table.readKeyRange(4, range)) << table.error().text;
    // From here on the database knows no row of PCD, while the range keeps what it read before.
    ASSERT_TRUE(tavro::test::exec("DELETE FROM PCD"));

    setKey(pcd, "E1", "2021", "01", "1");
    EXPECT_TRUE(table.get(range)) << table.error().text;
    EXPECT_EQ(shown(pcd), "'Q' 'C' 'E1' 'L1' '2021' '01' '1' 100 300 7");
    // No row of the range resembles this key, so its absence is certain; the message is the same
    // one a get() by key gives, with all seven columns.
    setKey(pcd, "E1", "2021", "02", "1");
    EXPECT_FALSE(table.get(range));
    EXPECT_EQ(table.error().kind, TableError::Kind::NotFound);
    EXPECT_EQ(table.error().text,
        "no PCD with key TIPO_NOM 'Q', CLASE_NOM 'C', EMPLEADO 'E1', N_PRESTAMO 'L1', ANO "
        "'2021', MES '02', PERIODO '1'");
    // Whether '2022 ' is the key '2022' only the database can say; it now has
    // no rows.
    setKey(pcd, "E1", "2022", "01", "1");
    // Had the range answered by itself and ignored the blank, it would have given the row with
    // 600, so a miss here shows that the database was asked.
    EXPECT_FALSE(table.get(range));
    EXPECT_EQ(table.error().kind, TableError::Kind::NotFound);
}

// A derived fixture takes over the helpers but not the tests of TableTest, so it is instantiated
// on its own and the tests of its base do not run twice.
INSTANTIATE_TEST_SUITE_P(Databases, KeyRangeTest,
    ::testing::Values(Backend::Sqlite, Backend::Postgres), backendCaseName);

// "2.5" is a valid number, but ID is a whole one: the value is refused rather than rounded or cut
// to 2.
TEST_P(TableTest, WholeNumbersMustBeWhole)
{
    recreateWithTextColumns("RRU", "ID TEXT, LINEA TEXT");
    ASSERT_TRUE(tavro::test::exec("INSERT INTO RRU (ID, LINEA) VALUES ('2.5', 'x')"));
    tavro::host::RRURecord rru;
    tavro::host::Table<tavro::host::RRURecord> table(rru);
    ASSERT_TRUE(table.setSql("SELECT * FROM RRU"));
    EXPECT_FALSE(table.next());
    EXPECT_EQ(table.error().kind, TableError::Kind::BadValue);
    // Named by its key, which is the bad value itself here.
    EXPECT_EQ(table.error().text, "RRU.ID of row with key ID '2.5' is '2.5', not a whole number");
}

TEST_P(TableTest, RecordsCountsTheWholeTable)
{
    tavro::host::MSPRecord msp;
    tavro::host::Table<tavro::host::MSPRecord> table(msp);
    EXPECT_EQ(table.records(), 0);
    // The third loan belongs to another employee, so a count limited to one employee would not
    // reach 3.
    for (const char* loan : { "1", "2", "3" })
        ASSERT_TRUE(tavro::test::insert(tavro::test::loanRecord(loan[0] == '3' ? "F" : "E", loan)));
    EXPECT_EQ(table.records(), 3);
}

// TableError carries two texts: text is the host's own, and driverMessage is what the database
// said, which names the column at fault.
TEST_P(TableTest, ARejectedStatementGivesTheHostTextAndTheDatabaseMessage)
{
    tavro::host::LIBRecord lib;
    tavro::host::Table<tavro::host::LIBRecord> table(lib);
    EXPECT_FALSE(table.setSql("SELECT * FROM LIB WHERE NO_SUCH_COLUMN = 1"));
    EXPECT_EQ(table.error().kind, TableError::Kind::Database);
    EXPECT_FALSE(table.error().text.empty());
    std::string message = table.error().driverMessage;
    // The databases may write the column name in different case, so the message is lowered before
    // the search. tolower() is defined for values of unsigned char, and a plain char of an
    // accented message may be negative, hence the cast.
    for (char& ch : message)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(message.find("no_such_column"), std::string::npos) << table.error().driverMessage;
    EXPECT_EQ(message.find(table.error().text), std::string::npos)
        << "the host text and the database message are different texts";

    // The failed statement leaves nothing to read.
    EXPECT_FALSE(table.next());
    EXPECT_EQ(table.error().kind, TableError::Kind::NoStatement);
}

TEST_P(TableTest, NextReadsTheRowsInTheStatementsOrderThenStops)
{
    const int32_t dates[] = { 80400, 80358, 80500, 80358, 80380 };
    double value = 0;
    // VALOR numbers the rows as they are stored: 80400 gets 1, 80358 gets 2, 80500 gets 3, the
    // second 80358 gets 4 and 80380 gets 5. The date occurring twice makes the second sort field
    // matter.
    for (int32_t d : dates)
        ASSERT_TRUE(tavro::test::insert(tavro::test::ledgerRecord("E", "L", d, value += 1)));
    // Its date is the lowest of all, so it would be read first if the condition on EMPLEADO were
    // lost.
    ASSERT_TRUE(tavro::test::insert(tavro::test::ledgerRecord("OTHER", "L", 80000, 99)));

    tavro::host::LIBRecord lib;
    tavro::host::Table<tavro::host::LIBRecord> table(lib);
    // Before any setSql() there is nothing to step through: this is an error of its own kind and
    // not an ordinary end of rows.
    EXPECT_FALSE(table.next());
    EXPECT_EQ(table.error().kind, TableError::Kind::NoStatement);

    ASSERT_TRUE(
        table.setSql("SELECT * FROM LIB  WHERE  LIB.EMPLEADO = 'E' ORDER BY LIB.FECHA, LIB.VALOR"));
    std::vector<std::pair<int32_t, double>> read;
    while (table.next())
        read.emplace_back(lib.FECHA, lib.VALOR);
    EXPECT_TRUE(table.error().ok());
    const std::vector<std::pair<int32_t, double>> expected
        = { { 80358, 2 }, { 80358, 4 }, { 80380, 5 }, { 80400, 1 }, { 80500, 3 } };
    EXPECT_EQ(read, expected);
    EXPECT_FALSE(table.next()) << "stays at the end";
}

// Three tables share one connection here. While the ledger is being read, another table is read by
// key and a third one written, and neither may disturb the open result.
TEST_P(TableTest, AStatementKeepsItsRowsWhileOtherTablesAreUsed)
{
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(tavro::test::insert(tavro::test::ledgerRecord("E", "L", 80358 + i, i)));
    ASSERT_TRUE(tavro::test::insert(tavro::test::employeeRecord("E", "Q")));

    tavro::host::LIBRecord lib;
    tavro::host::EMPRecord emp;
    tavro::host::RRURecord rru;
    tavro::host::Table<tavro::host::LIBRecord> ledger(lib);
    tavro::host::Table<tavro::host::EMPRecord> employees(emp);
    tavro::host::Table<tavro::host::RRURecord> trace(rru);
    ASSERT_TRUE(ledger.setSql("SELECT * FROM LIB ORDER BY FECHA"));
    int rows = 0;
    while (ledger.next()) {
        ++rows;
        // Dates and amounts rise together, so row n holds the amount n; a row skipped or repeated
        // would show at once.
        EXPECT_EQ(lib.VALOR, rows);
        emp.EMPLEADO = "E";
        EXPECT_TRUE(employees.get()) << employees.error().text;
        rru.LINEA = "line " + std::to_string(rows);
        // A write in the middle of the reading: on SQLite an open statement on the same connection
        // is the delicate case.
        EXPECT_TRUE(trace.add()) << trace.error().driverMessage;
        EXPECT_EQ(employees.records(), 1);
    }
    EXPECT_TRUE(ledger.error().ok()) << ledger.error().text;
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(trace.records(), 4);
}

// The rows of a long statement come as it is read (fetches of a cursor on
// PostgreSQL, a statement stepped on SQLite until the connection writes):
// every row once, rows of one date in the order they were stored, with
// writes of other tables between them.
TEST_P(TableTest, ALongStatementGivesEveryRowOnceInOrderAcrossFetchesAndWrites)
{
    // With 7 dates, (i * 3) % 7 runs through 0, 3, 6, 2, 5, 1, 4 and starts again, so rows of one
    // date lie scattered over the whole table and sorting has real work to do. VALOR holds i, the
    // order of storing.
    constexpr int kRows = 20000;
    constexpr int kDates = 7;
    tavro::host::LIBRecord lib;
    tavro::host::Table<tavro::host::LIBRecord> ledger(lib);
    for (int i = 0; i < kRows; ++i) {
        lib = tavro::test::ledgerRecord("E", "L", 80358 + (i * 3) % kDates, i);
        // The row is only held here and is stored by addHeld() after the loop. lib is overwritten
        // in the next pass, so what is held must not change with it.
        ledger.addLater();
    }
    ASSERT_TRUE(ledger.addHeld()) << ledger.error().driverMessage;

    tavro::host::RRURecord rru;
    tavro::host::Table<tavro::host::RRURecord> trace(rru);
    ASSERT_TRUE(ledger.setSql("SELECT * FROM LIB  WHERE  LIB.EMPLEADO = 'E' ORDER BY LIB.FECHA"));
    int rows = 0;
    int32_t date = 0;
    double last = -1;
    while (ledger.next()) {
        ++rows;
        // Each new date must be later than the last, which also rules out a return to a date
        // already finished. The amount starts again from -1, below the 0 of the very first row.
        if (lib.FECHA != date) {
            EXPECT_GT(lib.FECHA, date) << "row " << rows;
            date = lib.FECHA;
            last = -1;
        }
        EXPECT_GT(lib.VALOR, last) << "row " << rows << ": stored order within a date";
        last = lib.VALOR;
        // Writes after rows 6000, 12000 and 18000, which is the 20000 / 6000 = 3 trace rows
        // counted at the end.
        if (rows % 6000 == 0) {
            rru.LINEA = "after row " + std::to_string(rows);
            ASSERT_TRUE(trace.add()) << trace.error().driverMessage;
        }
    }
    EXPECT_TRUE(ledger.error().ok()) << ledger.error().text;
    EXPECT_EQ(rows, kRows);
    EXPECT_EQ(trace.records(), kRows / 6000);
    // A new statement on the table starts afresh, the earlier one closed.
    ASSERT_TRUE(ledger.setSql("SELECT * FROM LIB  WHERE  LIB.EMPLEADO = 'E' ORDER BY LIB.FECHA"));
    // The first row again: the lowest date with the lowest amount, i = 0, and not a continuation
    // of the finished statement.
    ASSERT_TRUE(ledger.next());
    EXPECT_EQ(lib.FECHA, 80358);
    EXPECT_EQ(lib.VALOR, 0);
}

// add() chooses the number of a trace row and writes it back to ID in the buffer, starting at 1 in
// an empty table.
TEST_P(TableTest, TraceRowsAreNumberedInTheOrderTheyAreAdded)
{
    tavro::host::RRURecord rru;
    tavro::host::Table<tavro::host::RRURecord> table(rru);
    const std::vector<std::string> lines
        = { "uno", "dos", "tres   ", std::string(1500, 'x'), "cinco" };
    for (size_t i = 0; i < lines.size(); ++i) {
        // The buffer still holds the number given to the line before, so it is cleared to have a
        // new one assigned.
        rru.ID = 0;
        rru.LINEA = lines[i];
        ASSERT_TRUE(table.add()) << table.error().text << " " << table.error().driverMessage;
        EXPECT_EQ(rru.ID, static_cast<int32_t>(i + 1));
    }
    ASSERT_TRUE(table.setSql("SELECT * FROM RRU ORDER BY ID"));
    std::vector<std::string> read;
    while (table.next())
        read.push_back(rru.LINEA);
    // The trailing blanks of "tres" are gone, while the line of 1500 characters comes back whole.
    const std::vector<std::string> expected
        = { "uno", "dos", "tres", std::string(1500, 'x'), "cinco" };
    EXPECT_EQ(read, expected);
}

// A table can be made without an open database; each operation then fails and says why, instead of
// ending the program.
TEST_P(TableTest, OperationsWithoutADatabaseFailWithAReason)
{
    tavro::host::closeDatabase();
    tavro::host::EMPRecord emp = tavro::test::employeeRecord("E");
    tavro::host::Table<tavro::host::EMPRecord> table(emp);
    EXPECT_FALSE(table.get());
    EXPECT_EQ(table.error().kind, TableError::Kind::Database);
    EXPECT_NE(table.error().text.find("no host database"), std::string::npos) << table.error().text;
    // -1 stands for "could not count" and stays distinct from 0, the answer for an empty table.
    EXPECT_EQ(table.records(), -1);
    EXPECT_FALSE(table.setSql("SELECT * FROM EMP"));
}

// Runs each test of the suite on both databases; backendCaseName gives every run a name by its
// backend, so a failure shows which one it concerns.
INSTANTIATE_TEST_SUITE_P(
    Databases, TableTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendCaseName);

} // namespace
