<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>ClerkWindow</name>
    <message>
        <source>Loan statements</source>
        <translation>Libranzas</translation>
    </message>
    <message>
        <source>a SQLite file, or postgresql://user@host/dbname</source>
        <translation>un archivo SQLite, o postgresql://usuario@servidor/base</translation>
    </message>
    <message>
        <source>&amp;Database:</source>
        <translation>&amp;Base de datos:</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Examinar...</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Abrir</translation>
    </message>
    <message>
        <source>employee code or name</source>
        <translation>código o nombre del empleado</translation>
    </message>
    <message>
        <source>&amp;Find:</source>
        <translation>Bu&amp;scar:</translation>
    </message>
    <message>
        <source>Employee</source>
        <translation>Empleado</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Loans</source>
        <translation>Préstamos</translation>
    </message>
    <message>
        <source>Loan</source>
        <translation>Préstamo</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Class</source>
        <translation>Clase</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Valor</translation>
    </message>
    <message>
        <source>Installment</source>
        <translation>Cuota</translation>
    </message>
    <message>
        <source>&amp;Print statement...</source>
        <translation>&amp;Imprimir estado de cuenta...</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>Name the payroll database (a SQLite file, or a postgresql:// URI) and press Open.</source>
        <translation>Indique la base de datos de nómina (un archivo SQLite, o una URI postgresql://) y pulse Abrir.</translation>
    </message>
    <message>
        <source>There is no database file %1. Choose the payroll database, or make a new one with: tavro init --db FILE</source>
        <translation>No existe el archivo de base de datos %1. Elija la base de datos de nómina, o cree una nueva con: tavro init --db ARCHIVO</translation>
    </message>
    <message>
        <source>%1 has no table %2: it is not the payroll database. Choose another, or make the host tables in it with: tavro init --db %1</source>
        <translation>%1 no tiene la tabla %2: no es la base de datos de nómina. Elija otra, o cree en ella las tablas con: tavro init --db %1</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>No se puede leer %1: %2</translation>
    </message>
    <message>
        <source>Loan statements - %1</source>
        <translation>Libranzas - %1</translation>
    </message>
    <message>
        <source>Employees with loans: %1.</source>
        <translation>Empleados con préstamos: %1.</translation>
    </message>
    <message>
        <source>The password is not remembered: keep it in ~/.pgpass or PGPASSWORD.</source>
        <translation>La contraseña no se recuerda: guárdela en ~/.pgpass o en PGPASSWORD.</translation>
    </message>
    <message>
        <source>not in the employee table (EMP)</source>
        <translation>no está en la tabla de empleados (EMP)</translation>
    </message>
    <message>
        <source>no employee matches</source>
        <translation>ningún empleado coincide</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 de %2</translation>
    </message>
    <message>
        <source>Loans of %1 %2</source>
        <translation>Préstamos de %1 %2</translation>
    </message>
    <message>
        <source>loan %1 of %2</source>
        <translation>préstamo %1 de %2</translation>
    </message>
    <message>
        <source>Printing the statement of %1...</source>
        <translation>Imprimiendo el estado de cuenta del %1...</translation>
    </message>
    <message>
        <source>The statement of %1 was left without printing.</source>
        <translation>El estado de cuenta del %1 quedó sin imprimir.</translation>
    </message>
    <message>
        <source>The statement of %1 was delivered: %2.</source>
        <translation>El estado de cuenta del %1 se entregó: %2.</translation>
    </message>
    <message>
        <source>The statement of %1 was delivered, but a message about its data was shown: it may be incomplete.</source>
        <translation>El estado de cuenta del %1 se entregó, pero se mostró un mensaje sobre sus datos: puede estar incompleto.</translation>
    </message>
    <message>
        <source>The statement was not delivered</source>
        <translation>El estado de cuenta no se entregó</translation>
    </message>
    <message>
        <source>The statement of %1 was not delivered: %2</source>
        <translation>El estado de cuenta del %1 no se entregó: %2</translation>
    </message>
    <message>
        <source>The payroll database</source>
        <translation>La base de datos de nómina</translation>
    </message>
    <message>
        <source>SQLite databases (*.db *.sqlite *.sqlite3);;All files (*)</source>
        <translation>Bases de datos SQLite (*.db *.sqlite *.sqlite3);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>The statement of %1 was not printed: the destination dialog was left without a choice.</source>
        <translation>El estado de cuenta del %1 no se imprimió: se salió del diálogo de destino sin elegir.</translation>
    </message>
    <message>
        <source>The statement of %1 ended early: %2</source>
        <translation>El estado de cuenta del %1 terminó antes: %2</translation>
    </message>
    <message>
        <source>the first %1 of %2 found: type more of the code or name</source>
        <translation>los primeros %1 de %2 encontrados: escriba más del código o del nombre</translation>
    </message>
    <message>
        <source>The audit record was not written</source>
        <translation>El registro de auditoría no se escribió</translation>
    </message>
    <message>
        <source>Send by &amp;e-mail</source>
        <translation>Enviar por &amp;correo</translation>
    </message>
    <message>
        <source>The statement of the chosen loan to the employee&apos;s e-mail address, as a PDF protected by the employee&apos;s password (the mail settings: TAVRO_SMTP_URL, TAVRO_MAIL_FROM, ...)</source>
        <translation>El estado de cuenta de la libranza elegida a la dirección de correo del empleado, como un PDF protegido con la clave del empleado (las opciones de correo: TAVRO_SMTP_URL, TAVRO_MAIL_FROM, ...)</translation>
    </message>
    <message>
        <source>Sending the statement of %1 by e-mail...</source>
        <translation>Enviando por correo el estado de cuenta de %1...</translation>
    </message>
    <message>
        <source>The statement of %1: %2</source>
        <translation>El estado de cuenta de %1: %2</translation>
    </message>
    <message>
        <source>The statement of %1 was not sent: %2</source>
        <translation>El estado de cuenta de %1 no se envió: %2</translation>
    </message>
    <message>
        <source>The statement of the chosen loan (Return on the loan, or %1, does the same)</source>
        <translation>El estado de cuenta del préstamo elegido (Intro sobre el préstamo, o %1, hace lo mismo)</translation>
    </message>
    <message>
        <source>Print statement</source>
        <translation>Imprimir estado de cuenta</translation>
    </message>
</context>
<context>
    <name>DestinationDialog</name>
    <message>
        <source>Print destination</source>
        <translation>Destino de impresión</translation>
    </message>
    <message>
        <source>Send the statement to</source>
        <translation>Enviar el estado de cuenta a</translation>
    </message>
    <message>
        <source>P&amp;rinter</source>
        <translation>Imp&amp;resora</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>Archivo:</translation>
    </message>
    <message>
        <source>Through:</source>
        <translation>Por medio de:</translation>
    </message>
    <message>
        <source>LIBRANZA gives LIBRANZA001.wmf ...</source>
        <translation>LIBRANZA da LIBRANZA001.wmf ...</translation>
    </message>
    <message>
        <source>File stem:</source>
        <translation>Raíz del nombre:</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>&amp;Landscape</source>
        <translation>&amp;Horizontal</translation>
    </message>
    <message>
        <source>C&amp;opies:</source>
        <translation>C&amp;opias:</translation>
    </message>
    <message>
        <source>One &amp;font for the whole report:</source>
        <translation>Una &amp;fuente para todo el reporte:</translation>
    </message>
    <message>
        <source>&amp;Bold</source>
        <translation>&amp;Negrita</translation>
    </message>
    <message>
        <source>&amp;Italic</source>
        <translation>C&amp;ursiva</translation>
    </message>
    <message>
        <source>Colo&amp;ur...</source>
        <translation>Co&amp;lor...</translation>
    </message>
    <message>
        <source>&amp;Print</source>
        <translation>&amp;Imprimir</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Examinar...</translation>
    </message>
    <message>
        <source>The system&apos;s default printer</source>
        <translation>La impresora predeterminada del sistema</translation>
    </message>
    <message>
        <source>Font colour</source>
        <translation>Color de la fuente</translation>
    </message>
    <message>
        <source>Disco: the file</source>
        <translation>Disco: el archivo</translation>
    </message>
    <message>
        <source>PDF files (*.pdf);;All files (*)</source>
        <translation>Archivos PDF (*.pdf);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>MetaFile: the stem of the page files</source>
        <translation>MetaFile: la raíz del nombre de las páginas</translation>
    </message>
    <message>
        <source>Page images (*.wmf);;All files (*)</source>
        <translation>Imágenes de página (*.wmf);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Disco writes the statement into a file: type the file&apos;s name, or choose another destination.</source>
        <translation>Disco escribe el estado de cuenta en un archivo: escriba el nombre del archivo, o elija otro destino.</translation>
    </message>
    <message>
        <source>MetaFile names the page images after a file stem: type the stem (LIBRANZA gives LIBRANZA001.wmf ...), or choose another destination.</source>
        <translation>MetaFile nombra las imágenes de página a partir de una raíz: escriba la raíz (LIBRANZA da LIBRANZA001.wmf ...), o elija otro destino.</translation>
    </message>
    <message>
        <source>Type the name of the font for the report, or leave the font of the layout.</source>
        <translation>Escriba el nombre de la fuente del reporte, o deje la fuente del diseño.</translation>
    </message>
    <message>
        <source>the PDF file to write</source>
        <translation>el archivo PDF que se escribe</translation>
    </message>
    <message>
        <source>No printer is set up on this system</source>
        <translation>No hay ninguna impresora instalada en este sistema</translation>
    </message>
    <message>
        <source>No printer is set up on this system, so the statement cannot be printed: choose Disco for a PDF file, or MetaFile for page images. A printer is set up with the system&apos;s printer settings (or lpadmin).</source>
        <translation>No hay ninguna impresora instalada en este sistema, así que el estado de cuenta no se puede imprimir: elija Disco para un archivo PDF, o MetaFile para imágenes de página. Una impresora se instala en la configuración de impresoras del sistema (o con lpadmin).</translation>
    </message>
    <message>
        <source>The printer &apos;%1&apos; is not set up on this system; choose one of its printers.</source>
        <translation>La impresora &apos;%1&apos; no está instalada en este sistema; elija una de sus impresoras.</translation>
    </message>
    <message>
        <source>Disco cannot write the PDF file there: %1.</source>
        <translation>Disco no puede escribir ahí el archivo PDF: %1.</translation>
    </message>
    <message>
        <source>MetaFile cannot write the page images there: %1.</source>
        <translation>MetaFile no puede escribir ahí las imágenes de página: %1.</translation>
    </message>
</context>
<context>
    <name>ErrorMessage</name>
    <message>
        <source>Error in Tavro</source>
        <translation>Error en Tavro</translation>
    </message>
</context>
<context>
    <name>Host</name>
    <message>
        <source>the PostgreSQL URI &apos;%1&apos; cannot be read: %2; write it as postgresql://user@host:port/dbname?parameter=value</source>
        <translation>no se puede leer la URI de PostgreSQL &apos;%1&apos;: %2; escríbala como postgresql://usuario@servidor:puerto/base?parametro=valor</translation>
    </message>
    <message>
        <source>a percent-escape of the user or password is broken</source>
        <translation>un escape con % del usuario o de la contraseña está dañado</translation>
    </message>
    <message>
        <source>a percent-escape of the database name is broken</source>
        <translation>un escape con % del nombre de la base de datos está dañado</translation>
    </message>
    <message>
        <source>an IPv6 address lacks its &apos;]&apos;</source>
        <translation>a una dirección IPv6 le falta su &apos;]&apos;</translation>
    </message>
    <message>
        <source>a &apos;:&apos; must follow the IPv6 address&apos; &apos;]&apos;</source>
        <translation>después de la &apos;]&apos; de la dirección IPv6 debe ir un &apos;:&apos;</translation>
    </message>
    <message>
        <source>a percent-escape of the host is broken</source>
        <translation>un escape con % del servidor está dañado</translation>
    </message>
    <message>
        <source>the parameter &apos;%1&apos; has no &apos;=&apos;</source>
        <translation>el parámetro &apos;%1&apos; no tiene &apos;=&apos;</translation>
    </message>
    <message>
        <source>a percent-escape of the parameter &apos;%1&apos; is broken</source>
        <translation>un escape con % del parámetro &apos;%1&apos; está dañado</translation>
    </message>
    <message>
        <source>the value of %1 holds a &apos;;&apos;, which the driver cannot pass on</source>
        <translation>el valor de %1 contiene un &apos;;&apos;, que el controlador no puede transmitir</translation>
    </message>
    <message>
        <source>The host database %1 is locked by another program, longer than the %2 seconds the statement waits for it. Print the statement again when that program has finished (TAVRO_DB_WAIT sets the wait in seconds).</source>
        <translation>La base de datos del sistema %1 está bloqueada por otro programa desde hace más de los %2 segundos que el estado de cuenta la espera. Imprima de nuevo el estado de cuenta cuando ese programa haya terminado (TAVRO_DB_WAIT fija la espera en segundos).</translation>
    </message>
    <message>
        <source>The host database %1 cannot grow: the disk is full (%2). Make room and print the statement again.</source>
        <translation>La base de datos del sistema %1 no puede crecer: el disco está lleno (%2). Libere espacio e imprima de nuevo el estado de cuenta.</translation>
    </message>
    <message>
        <source>The host database %1 can no longer be read (%2). The statement was not completed; check the file and print it again.</source>
        <translation>La base de datos del sistema %1 ya no se puede leer (%2). El estado de cuenta no se completó; revise el archivo e imprímalo de nuevo.</translation>
    </message>
    <message>
        <source>a text</source>
        <translation>un texto</translation>
    </message>
    <message>
        <source>a date</source>
        <translation>una fecha</translation>
    </message>
    <message>
        <source>a number</source>
        <translation>un número</translation>
    </message>
    <message>
        <source>a whole number</source>
        <translation>un número entero</translation>
    </message>
    <message>
        <source>there is no table %1</source>
        <translation>no existe la tabla %1</translation>
    </message>
    <message>
        <source>the table %1 has no column %2 (%3)</source>
        <translation>la tabla %1 no tiene la columna %2 (%3)</translation>
    </message>
    <message>
        <source>%1.%2 is of type %3, which cannot hold %4 (make it %5)</source>
        <translation>%1.%2 es de tipo %3, que no puede guardar %4 (cámbiela a %5)</translation>
    </message>
    <message>
        <source>the host database %1 lacks what the statement reads: %2. Add them with the host&apos;s tools (the README lists every table and column); tavro init --db DB creates the tables that are missing</source>
        <translation>a la base de datos del sistema %1 le falta lo que lee el estado de cuenta: %2. Agréguelo con las herramientas del sistema (el README lista cada tabla y columna); tavro init --db BD crea las tablas que falten</translation>
    </message>
    <message>
        <source>no host database is named: open one with a SQLite file path or a PostgreSQL URI first</source>
        <translation>no se ha indicado una base de datos del sistema: abra primero una con la ruta de un archivo SQLite o una URI de PostgreSQL</translation>
    </message>
    <message>
        <source>the PostgreSQL driver of Qt (QPSQL) is not installed: install the package libqt6sql6-psql</source>
        <translation>el controlador de PostgreSQL de Qt (QPSQL) no está instalado: instale el paquete libqt6sql6-psql</translation>
    </message>
    <message>
        <source>the SQLite driver of Qt (QSQLITE) is not installed: install the package libqt6sql6-sqlite</source>
        <translation>el controlador de SQLite de Qt (QSQLITE) no está instalado: instale el paquete libqt6sql6-sqlite</translation>
    </message>
    <message>
        <source>the host database %1 does not exist: check the path, or create a new database with tavro init --db %1</source>
        <translation>la base de datos del sistema %1 no existe: revise la ruta, o cree una base de datos nueva con tavro init --db %1</translation>
    </message>
    <message>
        <source>the host database %1 is a folder: name the SQLite database file in it</source>
        <translation>la base de datos del sistema %1 es una carpeta: indique el archivo de base de datos SQLite que hay en ella</translation>
    </message>
    <message>
        <source>cannot open the host database %1: %2; check that the server runs and the URI&apos;s user, host, database and parameters</source>
        <translation>no se puede abrir la base de datos del sistema %1: %2; revise que el servidor esté en marcha y el usuario, el servidor, la base de datos y los parámetros de la URI</translation>
    </message>
    <message>
        <source>cannot open the host database %1: %2; check the file&apos;s path and permissions</source>
        <translation>no se puede abrir la base de datos del sistema %1: %2; revise la ruta y los permisos del archivo</translation>
    </message>
    <message>
        <source>the PostgreSQL server of %1 does not keep standard_conforming_strings on, which the host&apos;s SQL literals need; connect to the server directly, not through a pooler that drops startup options</source>
        <translation>el servidor PostgreSQL de %1 no mantiene activado standard_conforming_strings, que los literales SQL del sistema necesitan; conéctese directamente al servidor, no a través de un pooler que descarte las opciones de inicio</translation>
    </message>
    <message>
        <source>the file %1 is not a SQLite database (%2); name a SQLite database file</source>
        <translation>el archivo %1 no es una base de datos SQLite (%2); indique un archivo de base de datos SQLite</translation>
    </message>
    <message>
        <source>cannot read the host database %1: %2; check the file and its permissions</source>
        <translation>no se puede leer la base de datos del sistema %1: %2; revise el archivo y sus permisos</translation>
    </message>
    <message>
        <source>cannot read the tables of the host database %1: %2</source>
        <translation>no se pueden leer las tablas de la base de datos del sistema %1: %2</translation>
    </message>
    <message>
        <source>no database given: name a SQLite file, or a PostgreSQL URI such as postgresql://user@host/dbname</source>
        <translation>no se indicó una base de datos: indique un archivo SQLite, o una URI de PostgreSQL como postgresql://usuario@servidor/base</translation>
    </message>
    <message>
        <source>cannot create the table %1: %2</source>
        <translation>no se puede crear la tabla %1: %2</translation>
    </message>
    <message>
        <source>cannot empty the table %1: %2</source>
        <translation>no se puede vaciar la tabla %1: %2</translation>
    </message>
    <message>
        <source>emptying RRU failed: %1</source>
        <translation>falló el vaciado de RRU: %1</translation>
    </message>
    <message>
        <source>The connection to the host database %1 was lost (%2). The statement was not completed; print it again when the database server is back.</source>
        <translation>Se perdió la conexión con la base de datos del sistema %1 (%2). El estado de cuenta no se completó; imprímalo de nuevo cuando el servidor de la base de datos vuelva a estar disponible.</translation>
    </message>
    <message>
        <source>a system variable needs a name</source>
        <translation>una variable del sistema necesita un nombre</translation>
    </message>
    <message>
        <source>cannot set the system variable %1: %2</source>
        <translation>no se puede asignar la variable del sistema %1: %2</translation>
    </message>
    <message>
        <source>cannot add the system variable %1: %2</source>
        <translation>no se puede agregar la variable del sistema %1: %2</translation>
    </message>
    <message>
        <source>not a date</source>
        <translation>no es una fecha</translation>
    </message>
    <message>
        <source>not a number</source>
        <translation>no es un número</translation>
    </message>
    <message>
        <source>not a whole number</source>
        <translation>no es un número entero</translation>
    </message>
    <message>
        <source>not a text</source>
        <translation>no es un texto</translation>
    </message>
    <message>
        <source>the table %1 has no column %2 any more, which the statement reads (%3)</source>
        <translation>la tabla %1 ya no tiene la columna %2, que el estado de cuenta lee (%3)</translation>
    </message>
    <message>
        <source>%1.%2 of %3 is &apos;%4&apos;, %5</source>
        <translation>%1.%2 de %3 vale &apos;%4&apos;: %5</translation>
    </message>
    <message>
        <source>The host database %1 can no longer be reached (%2). The statement was not completed; print it again when the database is back.</source>
        <translation>Ya no se puede llegar a la base de datos del sistema %1 (%2). El estado de cuenta no se completó; imprímalo de nuevo cuando la base de datos vuelva a estar disponible.</translation>
    </message>
    <message>
        <source>the table %1 has no key to get a row by</source>
        <translation>la tabla %1 no tiene una llave para leer una fila</translation>
    </message>
    <message>
        <source>row with key %1</source>
        <translation>la fila con llave %1</translation>
    </message>
    <message>
        <source>no %1 with key %2</source>
        <translation>no hay %1 con llave %2</translation>
    </message>
    <message>
        <source>no SQL statement is set on %1</source>
        <translation>no hay una sentencia SQL fijada en %1</translation>
    </message>
    <message>
        <source>row %1</source>
        <translation>la fila %1</translation>
    </message>
    <message>
        <source>no database is open</source>
        <translation>no hay una base de datos abierta</translation>
    </message>
    <message>
        <source>the system journal %1 takes no message (%2)</source>
        <translation>el diario del sistema %1 no recibe mensajes (%2)</translation>
    </message>
    <message>
        <source>The audit record of loan %1 of employee %2 was not written to the table AUDITORIA of %3 (%4)</source>
        <translation>El registro de auditoría de la libranza %1 del empleado %2 no se escribió en la tabla AUDITORIA de %3 (%4)</translation>
    </message>
    <message>
        <source>Run tavro init on the database to add the table, or give this user the right to add rows to it.</source>
        <translation>Ejecute tavro init sobre la base de datos para agregar la tabla, o dé a este usuario el derecho de agregarle filas.</translation>
    </message>
    <message>
        <source>%1; it went to the system journal. %2</source>
        <translation>%1; se envió al diario del sistema. %2</translation>
    </message>
    <message>
        <source>%1, and %2; the record is only here: %3. %4</source>
        <translation>%1, y %2; el registro queda solo aquí: %3. %4</translation>
    </message>
    <message>
        <source>cannot create the audit table AUDITORIA: %1</source>
        <translation>no se puede crear la tabla de auditoría AUDITORIA: %1</translation>
    </message>
    <message>
        <source>reading the audit table AUDITORIA failed: %1; run tavro init on the database to add it</source>
        <translation>la lectura de la tabla de auditoría AUDITORIA falló: %1; ejecute tavro init sobre la base de datos para agregarla</translation>
    </message>
    <message>
        <source>reading the audit table AUDITORIA failed: %1</source>
        <translation>la lectura de la tabla de auditoría AUDITORIA falló: %1</translation>
    </message>
    <message>
        <source>the database failed during the statement</source>
        <translation>la base de datos falló durante la libranza</translation>
    </message>
    <message>
        <source>%1 failed: %2; run tavro init on the database to create the table CORREO_EMPLEADO, or give --recipients FILE.csv</source>
        <translation>%1 falló: %2; ejecute tavro init sobre la base de datos para crear la tabla CORREO_EMPLEADO, o indique --recipients ARCHIVO.csv</translation>
    </message>
    <message>
        <source>cannot create the table CORREO_EMPLEADO: %1</source>
        <translation>no se puede crear la tabla CORREO_EMPLEADO: %1</translation>
    </message>
    <message>
        <source>writing CORREO_EMPLEADO</source>
        <translation>escribir CORREO_EMPLEADO</translation>
    </message>
    <message>
        <source>reading CORREO_EMPLEADO</source>
        <translation>leer CORREO_EMPLEADO</translation>
    </message>
    <message>
        <source>more than an amount can be (its magnitude must stay below 1e20)</source>
        <translation>más de lo que puede ser un valor (su magnitud debe quedar por debajo de 1e20)</translation>
    </message>
    <message>
        <source>cannot create the index of the ledger LIB: %1</source>
        <translation>no se puede crear el índice del libro de movimientos LIB: %1</translation>
    </message>
</context>
<context>
    <name>Platform</name>
    <message>
        <source>no file name is set</source>
        <translation>no se ha fijado un nombre de archivo</translation>
    </message>
    <message>
        <source>file name &apos;%1&apos; is longer than 254 bytes</source>
        <translation>el nombre de archivo &apos;%1&apos; tiene más de 254 bytes</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is already open; close it first</source>
        <translation>&apos;%1&apos; ya está abierto; ciérrelo primero</translation>
    </message>
    <message>
        <source>cannot open &apos;%1&apos;: %2</source>
        <translation>no se puede abrir &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is in use by another opener</source>
        <translation>&apos;%1&apos; está en uso por otro que lo abrió</translation>
    </message>
    <message>
        <source>cannot lock &apos;%1&apos;: %2</source>
        <translation>no se puede bloquear &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>cannot create &apos;%1&apos;: %2</source>
        <translation>no se puede crear &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>cannot remove &apos;%1&apos;: %2</source>
        <translation>no se puede borrar &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not open; open it for writing before adding lines</source>
        <translation>&apos;%1&apos; no está abierto; ábralo para escritura antes de agregar líneas</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is open for reading only</source>
        <translation>&apos;%1&apos; está abierto solo para lectura</translation>
    </message>
    <message>
        <source>cannot write to &apos;%1&apos;: %2</source>
        <translation>no se puede escribir en &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>cannot read &apos;%1&apos;: %2</source>
        <translation>no se puede leer &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>cannot write &apos;%1&apos;: %2</source>
        <translation>no se puede escribir &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>the folder &apos;%1&apos; does not exist; create it or choose another folder</source>
        <translation>la carpeta &apos;%1&apos; no existe; créela o elija otra carpeta</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a folder; choose a file in an existing folder</source>
        <translation>&apos;%1&apos; no es una carpeta; elija un archivo en una carpeta que exista</translation>
    </message>
    <message>
        <source>there is no permission to write in the folder &apos;%1&apos;; choose another folder or ask for write access</source>
        <translation>no hay permiso para escribir en la carpeta &apos;%1&apos;; elija otra carpeta o solicite permiso de escritura</translation>
    </message>
    <message>
        <source>the folder &apos;%1&apos; is on a read-only disk; choose another folder</source>
        <translation>la carpeta &apos;%1&apos; está en un disco de solo lectura; elija otra carpeta</translation>
    </message>
    <message>
        <source>the disk that holds &apos;%1&apos; is full (%2); free some space or choose another disk</source>
        <translation>el disco que contiene &apos;%1&apos; está lleno (%2); libere espacio o elija otro disco</translation>
    </message>
    <message>
        <source>the name is longer than the system accepts (%1); choose a shorter name</source>
        <translation>el nombre es más largo de lo que el sistema acepta (%1); elija un nombre más corto</translation>
    </message>
    <message>
        <source>%1 (in &apos;%2&apos;)</source>
        <translation>%1 (en &apos;%2&apos;)</translation>
    </message>
    <message>
        <source>the device &apos;%1&apos; is full (%2); name a file or another device</source>
        <translation>el dispositivo &apos;%1&apos; está lleno (%2); indique un archivo u otro dispositivo</translation>
    </message>
    <message>
        <source>no file name was given; name the file that receives the output</source>
        <translation>no se indicó un nombre de archivo; indique el archivo que recibe la salida</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is a folder; name a file, not a folder</source>
        <translation>&apos;%1&apos; es una carpeta; indique un archivo, no una carpeta</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not open for writing</source>
        <translation>&apos;%1&apos; no está abierto para escritura</translation>
    </message>
    <message>
        <source>&apos;%1&apos; was not opened</source>
        <translation>&apos;%1&apos; no se abrió</translation>
    </message>
    <message>
        <source>the print file &apos;%1&apos;</source>
        <translation>el archivo de impresión &apos;%1&apos;</translation>
    </message>
    <message>
        <source>the printer &apos;%1&apos;</source>
        <translation>la impresora &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Printing on %1 stopped: %2</source>
        <translation>La impresión en %1 se detuvo: %2</translation>
    </message>
    <message>
        <source>Cannot write the print file &apos;%1&apos;: %2</source>
        <translation>No se puede escribir el archivo de impresión &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>Writing the print file &apos;%1&apos; failed: %2</source>
        <translation>Falló la escritura del archivo de impresión &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>Cannot prepare the job for %1: %2</source>
        <translation>No se puede preparar el trabajo para %1: %2</translation>
    </message>
    <message>
        <source>The printer &apos;%1&apos; refused the job: %2</source>
        <translation>La impresora &apos;%1&apos; rechazó el trabajo: %2</translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation>sin motivo indicado</translation>
    </message>
    <message>
        <source>The number of copies is %1; set at least 1 copy</source>
        <translation>El número de copias es %1; fije al menos 1 copia</translation>
    </message>
    <message>
        <source>Printing to a file was asked for without a file name; choose the file that receives the pages</source>
        <translation>Se pidió imprimir a un archivo sin nombre de archivo; elija el archivo que recibe las páginas</translation>
    </message>
    <message>
        <source>No printer is set up on this system and none was chosen; set up a printer or print to a file</source>
        <translation>No hay ninguna impresora configurada en este sistema ni se eligió una; configure una impresora o imprima a un archivo</translation>
    </message>
    <message>
        <source>Printer &apos;%1&apos; is not known to the system; choose another printer</source>
        <translation>El sistema no conoce la impresora &apos;%1&apos;; elija otra impresora</translation>
    </message>
    <message>
        <source>Cannot create a temporary folder for the page images under %1; check that it exists and is writable</source>
        <translation>No se puede crear una carpeta temporal para las imágenes de página en %1; revise que exista y que se pueda escribir en ella</translation>
    </message>
    <message>
        <source>The report layout &apos;%1&apos; of module &apos;%2&apos; is not registered; register the layout before creating the report</source>
        <translation>El diseño de informe &apos;%1&apos; del módulo &apos;%2&apos; no está registrado; registre el diseño antes de crear el informe</translation>
    </message>
    <message>
        <source>The report &apos;%1&apos; has %2 field controls but %3 variables were given; pass one variable per field control, in the order the layout declares them</source>
        <translation>El informe &apos;%1&apos; tiene %2 controles de campo pero se dieron %3 variables; pase una variable por control de campo, en el orden en que el diseño los declara</translation>
    </message>
    <message>
        <source>Variable %1 of the report &apos;%2&apos; is formatted but has no picture of its own; bind it to a variable that lives as long as the report</source>
        <translation>La variable %1 del informe &apos;%2&apos; tiene formato pero no tiene máscara propia; asóciela a una variable que viva tanto como el informe</translation>
    </message>
    <message>
        <source>Variable %1 of the report &apos;%2&apos; points nowhere; bind it to a variable that lives as long as the report</source>
        <translation>La variable %1 del informe &apos;%2&apos; no apunta a nada; asóciela a una variable que viva tanto como el informe</translation>
    </message>
    <message>
        <source>Cannot open the page image &apos;%1&apos;: %2</source>
        <translation>No se puede abrir la imagen de página &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>The page image &apos;%1&apos; is not a placeable Windows Metafile (its header or checksum is wrong)</source>
        <translation>La imagen de página &apos;%1&apos; no es un Windows Metafile ubicable (su encabezado o su suma de verificación están errados)</translation>
    </message>
    <message>
        <source>The page image &apos;%1&apos; has no metafile header after its placeable header</source>
        <translation>La imagen de página &apos;%1&apos; no tiene encabezado de metafile después de su encabezado ubicable</translation>
    </message>
    <message>
        <source>The page image &apos;%1&apos; is damaged: it ends inside a record</source>
        <translation>La imagen de página &apos;%1&apos; está dañada: termina dentro de un registro</translation>
    </message>
    <message>
        <source>The page image &apos;%1&apos; is damaged: the record at byte %2 has a wrong size</source>
        <translation>La imagen de página &apos;%1&apos; está dañada: el registro del byte %2 tiene un tamaño errado</translation>
    </message>
    <message>
        <source>Cannot write the page image &apos;%1&apos;; check that its folder exists and is writable</source>
        <translation>No se puede escribir la imagen de página &apos;%1&apos;; revise que su carpeta exista y que se pueda escribir en ella</translation>
    </message>
    <message>
        <source>Writing the page image &apos;%1&apos; failed; check the free disk space</source>
        <translation>Falló la escritura de la imagen de página &apos;%1&apos;; revise el espacio libre en el disco</translation>
    </message>
    <message>
        <source>the folder &apos;%1&apos; takes no new files (it is a view of the system, not a disk); choose a folder on a disk</source>
        <translation>la carpeta &apos;%1&apos; no admite archivos nuevos (es una vista del sistema, no un disco); elija una carpeta en un disco</translation>
    </message>
    <message>
        <source>No TrueType font is installed for the face &apos;%1&apos; nor for Liberation Sans; install the fonts-liberation package</source>
        <translation>No hay ninguna fuente TrueType instalada para el tipo de letra &apos;%1&apos; ni para Liberation Sans; instale el paquete fonts-liberation</translation>
    </message>
    <message>
        <source>Cannot read the font file &apos;%1&apos;; check that it is installed and readable</source>
        <translation>No se puede leer el archivo de fuente &apos;%1&apos;; revise que esté instalado y se pueda leer</translation>
    </message>
    <message>
        <source>The font file &apos;%1&apos; is not a TrueType font FreeType can read; install the fonts-liberation package</source>
        <translation>El archivo de fuente &apos;%1&apos; no es una fuente TrueType que FreeType pueda leer; instale el paquete fonts-liberation</translation>
    </message>
    <message>
        <source>The font file &apos;%1&apos; has no glyphs</source>
        <translation>El archivo de fuente &apos;%1&apos; no tiene glifos</translation>
    </message>
    <message>
        <source>Out of memory making a font subset of &apos;%1&apos;</source>
        <translation>Sin memoria al crear un subconjunto de la fuente &apos;%1&apos;</translation>
    </message>
    <message>
        <source>The font subset of &apos;%1&apos; cannot be planned</source>
        <translation>No se puede planear el subconjunto de la fuente &apos;%1&apos;</translation>
    </message>
    <message>
        <source>The font subset of &apos;%1&apos; cannot be made</source>
        <translation>No se puede crear el subconjunto de la fuente &apos;%1&apos;</translation>
    </message>
    <message>
        <source>The font subset of &apos;%1&apos; came out empty</source>
        <translation>El subconjunto de la fuente &apos;%1&apos; quedó vacío</translation>
    </message>
    <message>
        <source>Compressing the font subset of &apos;%1&apos; failed</source>
        <translation>Falló la compresión del subconjunto de la fuente &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Compressing the character map of &apos;%1&apos; failed</source>
        <translation>Falló la compresión del mapa de caracteres de la fuente &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>PreviewViewer</name>
    <message>
        <source>This page cannot be shown: %1</source>
        <translation>Esta página no se puede mostrar: %1</translation>
    </message>
    <message>
        <source>Print preview</source>
        <translation>Vista previa de impresión</translation>
    </message>
    <message>
        <source>&amp;Print</source>
        <translation>&amp;Imprimir</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Cerrar</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>Primera página</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>Página anterior</translation>
    </message>
    <message>
        <source>Type a page number and press Return (Alt+G)</source>
        <translation>Escriba un número de página y pulse Intro (Alt+P)</translation>
    </message>
    <message>
        <source>Pa&amp;ge</source>
        <translation>&amp;Página</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Página siguiente</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>Última página</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Alejar</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Acercar</translation>
    </message>
    <message>
        <source>Whole page</source>
        <translation>Página completa</translation>
    </message>
    <message>
        <source>The statement has no pages to show.</source>
        <translation>El estado de cuenta no tiene páginas para mostrar.</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>of %1</source>
        <translation>de %1</translation>
    </message>
    <message>
        <source>No pages</source>
        <translation>Sin páginas</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
</context>
<context>
    <name>Statement</name>
    <message>
        <source>its first installment date (MSP.F_INICIO) is empty or lies outside the dates 15.05.1828 to 11.10.2074</source>
        <translation>su fecha de la primera cuota (MSP.F_INICIO) está vacía o cae fuera de las fechas 15.05.1828 a 11.10.2074</translation>
    </message>
    <message>
        <source>the installment of %1 paid no capital and the installment date did not move (%2 days for MSP.AMORTIZACION %3), so every further installment would be the same</source>
        <translation>la cuota del %1 no abonó capital y la fecha de la cuota no avanzó (%2 días para MSP.AMORTIZACION %3), así que todas las cuotas siguientes serían iguales</translation>
    </message>
    <message>
        <source>after the installment of %1 the next installment date lies beyond 11.10.2074, the last date of the calendar, with %2 still to pay</source>
        <translation>después de la cuota del %1 la fecha de la siguiente cuota cae después del 11.10.2074, la última fecha del calendario, con %2 todavía por pagar</translation>
    </message>
    <message>
        <source>The projection of loan %1 stopped: %2. The statement shows the installments projected up to there; check the loan&apos;s installment (MSP.CUOTA), its days between installments (MSP.AMORTIZACION) and its open commitments in LIB.</source>
        <translation>La proyección de la libranza %1 se detuvo: %2. El estado de cuenta muestra las cuotas proyectadas hasta ahí; revise la cuota de la libranza (MSP.CUOTA), sus días entre cuotas (MSP.AMORTIZACION) y sus compromisos abiertos en LIB.</translation>
    </message>
    <message>
        <source>%1; its lines print without a description. Correct the row in CPT and print the statement again.</source>
        <translation>%1; sus líneas se imprimen sin descripción. Corrija la fila en CPT e imprima de nuevo el estado de cuenta.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; was not written: %2</source>
        <translation>&apos;%1&apos; no se escribió: %2</translation>
    </message>
    <message>
        <source>the page image &apos;%1&apos; cannot be read: %2</source>
        <translation>no se puede leer la imagen de página &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>The page images of the statement were not exported: %1. Mend that, then print the statement again.</source>
        <translation>Las imágenes de página del estado de cuenta no se exportaron: %1. Corrija eso y luego imprima de nuevo el estado de cuenta.</translation>
    </message>
    <message>
        <source>the page images %1 and on, with their index %2</source>
        <translation>las imágenes de página %1 y siguientes, con su índice %2</translation>
    </message>
    <message>
        <source>the system&apos;s default printer</source>
        <translation>la impresora predeterminada del sistema</translation>
    </message>
    <message>
        <source>the printer &apos;%1&apos;</source>
        <translation>la impresora &apos;%1&apos;</translation>
    </message>
    <message>
        <source>1 copy</source>
        <translation>1 copia</translation>
    </message>
    <message>
        <source>%1 copies</source>
        <translation>%1 copias</translation>
    </message>
    <message>
        <source>The statement was not written to the file &apos;%1&apos; (%2): %3 Mend that, then print the statement again.</source>
        <translation>El estado de cuenta no se escribió en el archivo &apos;%1&apos; (%2): %3 Corrija eso y luego imprima de nuevo el estado de cuenta.</translation>
    </message>
    <message>
        <source>The statement was not printed on %1 (%2): %3 Check that the printer is installed and accepting jobs (lpstat -p shows it), then print the statement again.</source>
        <translation>El estado de cuenta no se imprimió en %1 (%2): %3 Revise que la impresora esté instalada y aceptando trabajos (lpstat -p lo muestra) y luego imprima de nuevo el estado de cuenta.</translation>
    </message>
    <message>
        <source>The statement layout P1$REPORT of the module cannot be read (%1). The module is damaged: install it again.</source>
        <translation>No se puede leer el diseño P1$REPORT del estado de cuenta del módulo (%1). El módulo está dañado: instálelo de nuevo.</translation>
    </message>
    <message>
        <source>The statement report P1$REPORT cannot be created: %1. The module is damaged: install it again.</source>
        <translation>No se puede crear el informe P1$REPORT del estado de cuenta: %1. El módulo está dañado: instálelo de nuevo.</translation>
    </message>
    <message>
        <source>the file &apos;%1&apos;</source>
        <translation>el archivo &apos;%1&apos;</translation>
    </message>
    <message>
        <source>a job on %1</source>
        <translation>un trabajo en %1</translation>
    </message>
    <message>
        <source>%1; the statement is not printed. Correct the row in %2 and print the statement again.</source>
        <translation>%1; el estado de cuenta no se imprime. Corrija la fila en %2 e imprima de nuevo el estado de cuenta.</translation>
    </message>
    <message>
        <source>Reading %1 failed: %2 %3; the statement is not printed.</source>
        <translation>Falló la lectura de %1: %2 %3; el estado de cuenta no se imprime.</translation>
    </message>
    <message>
        <source>%1; the payment form prints blank. Correct the row in FPF and print the statement again.</source>
        <translation>%1; la forma de pago se imprime en blanco. Corrija la fila en FPF e imprima de nuevo el estado de cuenta.</translation>
    </message>
    <message>
        <source>an error of unknown kind (not a standard exception)</source>
        <translation>un error de tipo desconocido (no es una excepción estándar)</translation>
    </message>
    <message>
        <source>the statement could not be completed: %1</source>
        <translation>el estado de cuenta no se pudo completar: %1</translation>
    </message>
    <message>
        <source>the trace was not written: %1 of its lines could not be added to RRU (%2). The statement itself was delivered. To keep its trace, print it again with a database and a user that may write RRU.</source>
        <translation>la traza no se escribió: %1 de sus líneas no se pudieron agregar a RRU (%2). El estado de cuenta sí se entregó. Para conservar su traza, imprímalo de nuevo con una base de datos y un usuario que puedan escribir en RRU.</translation>
    </message>
</context>
<context>
    <name>StopMessage</name>
    <message>
        <source>&amp;Go on</source>
        <translation>&amp;Continuar</translation>
    </message>
    <message>
        <source>&amp;End the application</source>
        <translation>&amp;Terminar la aplicación</translation>
    </message>
</context>
<context>
    <name>Tavro</name>
    <message>
        <source>: Disco is written with a capital D and small letters</source>
        <translation>: Disco se escribe con D mayúscula y las demás minúsculas</translation>
    </message>
    <message>
        <source>--copies takes a whole number from 1 to 999, not &apos;%1&apos;</source>
        <translation>--copies recibe un número entero de 1 a 999, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--font takes FACE,SIZE[,COLOR[,STYLE]], for example &apos;Arial,9&apos; or &apos;Liberation Serif,8,0,700&apos;, not &apos;%1&apos;</source>
        <translation>--font recibe FUENTE,TAMAÑO[,COLOR[,ESTILO]], por ejemplo &apos;Arial,9&apos; o &apos;Liberation Serif,8,0,700&apos;, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--destination %1 needs --file (the PDF file to write)</source>
        <translation>--destination %1 necesita --file (el archivo PDF que se escribe)</translation>
    </message>
    <message>
        <source>--destination %1 needs --file (the stem of the page files)</source>
        <translation>--destination %1 necesita --file (la raíz de los archivos de página)</translation>
    </message>
    <message>
        <source>--generic-printer names a printer of more than %1 characters; give the printer a shorter name</source>
        <translation>--generic-printer nombra una impresora de más de %1 caracteres; dé a la impresora un nombre más corto</translation>
    </message>
    <message>
        <source>--preview takes print or close, not &apos;%1&apos;</source>
        <translation>--preview recibe print o close, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--on-stop takes continue or exit, not &apos;%1&apos;</source>
        <translation>--on-stop recibe continue o exit, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--ui takes batch or window, not &apos;%1&apos;</source>
        <translation>--ui recibe batch o window, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>; see tavro %1 --help</source>
        <translation>; vea tavro %1 --help</translation>
    </message>
    <message>
        <source>unknown option --%1; tavro %2 takes %3</source>
        <translation>opción desconocida --%1; tavro %2 recibe %3</translation>
    </message>
    <message>
        <source>option --%1 takes no value</source>
        <translation>la opción --%1 no lleva valor</translation>
    </message>
    <message>
        <source>option --%1 needs a value</source>
        <translation>la opción --%1 necesita un valor</translation>
    </message>
    <message>
        <source>option --%1 is given twice; give it once</source>
        <translation>la opción --%1 está dos veces; désela una sola vez</translation>
    </message>
    <message>
        <source>unexpected word &apos;%1&apos;: tavro %2 takes only options (%3)</source>
        <translation>palabra inesperada &apos;%1&apos;: tavro %2 solo recibe opciones (%3)</translation>
    </message>
    <message>
        <source>unexpected word &apos;%1&apos; after %2</source>
        <translation>palabra inesperada &apos;%1&apos; después de %2</translation>
    </message>
    <message>
        <source>tavro %1 needs %2</source>
        <translation>tavro %1 necesita %2</translation>
    </message>
    <message>
        <source>--db is required: a SQLite file or a postgresql:// URI (see --help)</source>
        <translation>falta --db: un archivo SQLite o una URI postgresql:// (vea --help)</translation>
    </message>
    <message>
        <source>--format takes table, csv or json, not &apos;%1&apos;</source>
        <translation>--format recibe table, csv o json, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>tavro trace --db DB [--clear]
Prints the trace rows (RRU) in the order they were written, or empties them.
The trace is written while the system variable Tavro:Debug is nonzero:
  tavro var --db DB Tavro:Debug 1
</source>
        <translation>tavro trace --db BD [--clear]
Imprime las filas de la traza (RRU) en el orden en que se escribieron, o las borra.
La traza se escribe mientras la variable del sistema Tavro:Debug no sea cero:
  tavro var --db BD Tavro:Debug 1
</translation>
    </message>
    <message>
        <source>reading RRU failed: %1 %2</source>
        <translation>falló la lectura de RRU: %1 %2</translation>
    </message>
    <message>
        <source>tavro var --db DB NAME [VALUE]
Prints the system variable NAME, or sets it to VALUE.
  Tavro:Debug  nonzero: the statement writes its trace (see tavro trace)
  Empresa      the company name printed on the statements
</source>
        <translation>tavro var --db BD NOMBRE [VALOR]
Imprime la variable del sistema NOMBRE, o le asigna VALOR.
  Tavro:Debug  distinta de cero: el estado de cuenta escribe su traza (vea tavro trace)
  Empresa      el nombre de la empresa impreso en los estados de cuenta
</translation>
    </message>
    <message>
        <source>system variable %1 is not set; set it with: tavro var --db DB %1 VALUE</source>
        <translation>la variable del sistema %1 no tiene valor; asígnelo con: tavro var --db BD %1 VALOR</translation>
    </message>
    <message>
        <source>the database already holds %1 loans; --demo would mix the demo company into them. Use a new database, or --force to empty every host table first</source>
        <translation>la base de datos ya tiene %1 libranzas; --demo mezclaría con ellas la empresa de demostración. Use una base de datos nueva, o --force para vaciar primero todas las tablas del sistema</translation>
    </message>
    <message>
        <source>demo company loaded into %1</source>
        <translation>empresa de demostración cargada en %1</translation>
    </message>
    <message>
        <source>host tables ready in %1</source>
        <translation>tablas del sistema listas en %1</translation>
    </message>
    <message>
        <source>reading MSP failed: %1 %2</source>
        <translation>falló la lectura de MSP: %1 %2</translation>
    </message>
    <message>
        <source>the module %1 has no entry point TAVRO@F</source>
        <translation>el módulo %1 no tiene el punto de entrada TAVRO@F</translation>
    </message>
    <message>
        <source>--employee and --loan are required: the loan to print</source>
        <translation>faltan --employee y --loan: la libranza que se imprime</translation>
    </message>
    <message>
        <source>cannot show windows: %1. Run tavro in a desktop session, or use --ui batch to answer from the command line</source>
        <translation>no se pueden mostrar ventanas: %1. Ejecute tavro en una sesión de escritorio, o use --ui batch para responder desde la línea de comandos</translation>
    </message>
    <message>
        <source>the window form is not available in this build; use --ui batch</source>
        <translation>esta compilación no tiene las ventanas; use --ui batch</translation>
    </message>
    <message>
        <source>loan %1 of employee %2 is not in the MSP table; check the codes (tavro loans lists them)</source>
        <translation>la libranza %1 del empleado %2 no está en la tabla MSP; revise los códigos (tavro loans los lista)</translation>
    </message>
    <message>
        <source>reading loan %1 failed: %2 %3</source>
        <translation>falló la lectura de la libranza %1: %2 %3</translation>
    </message>
    <message>
        <source>MAM record %1 is not in the MAM table</source>
        <translation>el registro MAM %1 no está en la tabla MAM</translation>
    </message>
    <message>
        <source>cannot show windows: %1. Run tavro window in a desktop session; the other commands need no windows (tavro --help)</source>
        <translation>no se pueden mostrar ventanas: %1. Ejecute tavro window en una sesión de escritorio; los demás comandos no necesitan ventanas (tavro --help)</translation>
    </message>
    <message>
        <source>--out is required: the folder that receives the statements</source>
        <translation>falta --out: la carpeta que recibe los estados de cuenta</translation>
    </message>
    <message>
        <source>--jobs takes a whole number from 1 to 64, not &apos;%1&apos;</source>
        <translation>--jobs recibe un número entero de 1 a 64, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--timeout takes a number of seconds from 1 to 86400, not &apos;%1&apos;</source>
        <translation>--timeout recibe un número de segundos de 1 a 86400, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--shard takes K/N with 1 &lt;= K &lt;= N, for example 2/8, not &apos;%1&apos;</source>
        <translation>--shard recibe K/N con 1 &lt;= K &lt;= N, por ejemplo 2/8, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--file in a batch is a prefix of every file name, made of letters, digits, &apos;_&apos; and &apos;-&apos;, not &apos;%1&apos;; the folder is --out</source>
        <translation>--file en un lote es un prefijo de cada nombre de archivo, hecho de letras, dígitos, &apos;_&apos; y &apos;-&apos;, no &apos;%1&apos;; la carpeta es --out</translation>
    </message>
    <message>
        <source>cannot create the folder %1: %2</source>
        <translation>no se puede crear la carpeta %1: %2</translation>
    </message>
    <message>
        <source>--out %1 is not a folder; name a folder for the statements</source>
        <translation>--out %1 no es una carpeta; indique una carpeta para los estados de cuenta</translation>
    </message>
    <message>
        <source>another loan of this batch has the file name %1; print this one alone with tavro statement</source>
        <translation>otra libranza de este lote tiene el nombre de archivo %1; imprima esta sola con tavro statement</translation>
    </message>
    <message>
        <source>ended by signal %1 (%2)</source>
        <translation>terminó por la señal %1 (%2)</translation>
    </message>
    <message>
        <source>ended with exit status %1</source>
        <translation>terminó con el código de salida %1</translation>
    </message>
    <message>
        <source>cannot make the pipes of a batch worker: %1</source>
        <translation>no se pueden crear las tuberías de un proceso de trabajo del lote: %1</translation>
    </message>
    <message>
        <source>cannot start the batch worker %1: %2</source>
        <translation>no se puede iniciar el proceso de trabajo del lote %1: %2</translation>
    </message>
    <message>
        <source>a batch worker could not start (%1)</source>
        <translation>un proceso de trabajo del lote no pudo iniciar (%1)</translation>
    </message>
    <message>
        <source>it did not set itself up within %1 s</source>
        <translation>no quedó listo en %1 s</translation>
    </message>
    <message>
        <source>the statement took longer than %1 s; its worker was stopped (--timeout sets the limit)</source>
        <translation>el estado de cuenta tardó más de %1 s; su proceso de trabajo se detuvo (--timeout fija el límite)</translation>
    </message>
    <message>
        <source>the worker printing this statement %1</source>
        <translation>el proceso de trabajo que imprimía este estado de cuenta %1</translation>
    </message>
    <message>
        <source>cannot make a pipe: %1</source>
        <translation>no se puede crear una tubería: %1</translation>
    </message>
    <message>
        <source>tavro batch: %1 of %2 statements in %3 s: %4 delivered, %5 incomplete, %6 ended early, %7 failed</source>
        <translation>tavro batch: %1 de %2 estados de cuenta en %3 s: %4 entregados, %5 incompletos, %6 terminados antes de tiempo, %7 fallidos</translation>
    </message>
    <message>
        <source>; %1 done before</source>
        <translation>; %1 hechos antes</translation>
    </message>
    <message>
        <source>; manifest %1</source>
        <translation>; manifiesto %1</translation>
    </message>
    <message>
        <source>stopped by SIG%1: %2 statements finished, %3 interrupted, %4 not begun; run the same command with --resume to finish</source>
        <translation>detenido por SIG%1: %2 estados de cuenta terminados, %3 interrumpidos, %4 sin empezar; ejecute el mismo comando con --resume para terminar</translation>
    </message>
    <message>
        <source>; %1 statements not printed (--resume goes on once the cause is gone)</source>
        <translation>; %1 estados de cuenta sin imprimir (--resume continúa cuando la causa haya desaparecido)</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>faltan %1</translation>
    </message>
    <message>
        <source>%1 in all</source>
        <translation>%1 en total</translation>
    </message>
    <message>
        <source>cannot write the manifest %1: %2 (it is a symbolic link; remove it)</source>
        <translation>no se puede escribir el manifiesto %1: %2 (es un enlace simbólico; bórrelo)</translation>
    </message>
    <message>
        <source>cannot write the manifest %1: %2</source>
        <translation>no se puede escribir el manifiesto %1: %2</translation>
    </message>
    <message>
        <source>writing the manifest %1 failed: %2</source>
        <translation>falló la escritura del manifiesto %1: %2</translation>
    </message>
    <message>
        <source>the manifest %1 could not be saved: %2</source>
        <translation>el manifiesto %1 no se pudo guardar: %2</translation>
    </message>
    <message>
        <source>cannot read the manifest %1: %2</source>
        <translation>no se puede leer el manifiesto %1: %2</translation>
    </message>
    <message>
        <source>the statement&apos;s file %1 cannot be read back</source>
        <translation>el archivo del estado de cuenta %1 no se puede volver a leer</translation>
    </message>
    <message>
        <source>cannot work in %1: %2</source>
        <translation>no se puede trabajar en %1: %2</translation>
    </message>
    <message>
        <source>the batch runner sent a request that is not one: %1</source>
        <translation>el lote envió una solicitud que no es válida: %1</translation>
    </message>
    <message>
        <source>the stop message was answered &quot;end&quot; (--on-stop exit): %1</source>
        <translation>el mensaje de parada se respondió &quot;end&quot; (--on-stop exit): %1</translation>
    </message>
    <message>
        <source>the statement&apos;s file %1 was not written</source>
        <translation>el archivo del estado de cuenta %1 no se escribió</translation>
    </message>
    <message>
        <source>adding a demo row to %1 failed: %2 %3</source>
        <translation>falló la adición de una fila de demostración a %1: %2 %3</translation>
    </message>
    <message>
        <source>cannot load the statement module named by TAVRO_MODULE: %1 (name a module that exists, or unset TAVRO_MODULE to use the one installed with tavro)</source>
        <translation>no se puede cargar el módulo del estado de cuenta indicado con TAVRO_MODULE: %1 (indique un módulo que exista, o quite TAVRO_MODULE para usar el que se instaló con tavro)</translation>
    </message>
    <message>
        <source>cannot load the statement module: %1 (looked for %2, where an installed tavro keeps it, and %3, where a build tree has it; reinstall tavro, or build the target tavro001 in the build tree, or name the module with TAVRO_MODULE)</source>
        <translation>no se puede cargar el módulo del estado de cuenta: %1 (se buscó %2, donde lo guarda un tavro instalado, y %3, donde lo tiene un árbol de compilación; reinstale tavro, o compile el objetivo tavro001 en el árbol de compilación, o indique el módulo con TAVRO_MODULE)</translation>
    </message>
    <message>
        <source>their choices are not recorded (an older tavro made them)</source>
        <translation>sus opciones no están registradas (las hizo un tavro anterior)</translation>
    </message>
    <message>
        <source>%1 of them: %2</source>
        <translation>%1 de ellas: %2</translation>
    </message>
    <message>
        <source>--resume: %1 delivered statements in the manifest were made with other choices (%2); run with the choices they were made with, add --redo-changed to print them again with these, or leave out --resume to start anew</source>
        <translation>--resume: %1 estados de cuenta entregados del manifiesto se hicieron con otras opciones (%2); ejecute con las opciones con que se hicieron, añada --redo-changed para imprimirlos de nuevo con estas, u omita --resume para empezar de nuevo</translation>
    </message>
    <message>
        <source>--redo-changed goes with --resume: without it every loan is printed anew</source>
        <translation>--redo-changed va con --resume: sin él cada libranza se imprime de nuevo</translation>
    </message>
    <message>
        <source>cannot make the lock file %1: %2</source>
        <translation>no se puede crear el archivo de bloqueo %1: %2</translation>
    </message>
    <message>
        <source>cannot lock %1: %2</source>
        <translation>no se puede bloquear %1: %2</translation>
    </message>
    <message>
        <source>another batch is writing %1 in this folder (it has not said who it is yet); wait for it to end, or stop it</source>
        <translation>otro lote está escribiendo %1 en esta carpeta (aún no ha dicho quién es); espere a que termine, o deténgalo</translation>
    </message>
    <message>
        <source>another batch is writing %1 in this folder: PID %2 on host %3; wait for it to end, or stop it</source>
        <translation>otro lote está escribiendo %1 en esta carpeta: PID %2 en el servidor %3; espere a que termine, o deténgalo</translation>
    </message>
    <message>
        <source>the manifest %1 ends in a line cut short, and it cannot be mended: %2</source>
        <translation>el manifiesto %1 termina en una línea cortada y no se puede reparar: %2</translation>
    </message>
    <message>
        <source>the last line of the manifest %1 was cut short (%2 bytes of a record that an earlier run was writing when it stopped); it was removed, and its loan is printed again</source>
        <translation>la última línea del manifiesto %1 estaba cortada (%2 bytes de un registro que un lote anterior escribía cuando se detuvo); se quitó, y su libranza se imprime de nuevo</translation>
    </message>
    <message>
        <source>the manifest %1 keeps the earlier lines of the loans printed again (the last line of a loan counts): %2</source>
        <translation>el manifiesto %1 conserva las líneas anteriores de las libranzas impresas de nuevo (cuenta la última línea de cada libranza): %2</translation>
    </message>
    <message>
        <source>not given</source>
        <translation>no dada</translation>
    </message>
    <message>
        <source>given</source>
        <translation>dada</translation>
    </message>
    <message>
        <source>--%1 %2 (now %3)</source>
        <translation>--%1 %2 (ahora %3)</translation>
    </message>
    <message>
        <source>removed %1 temporary files (.tavro-*.part) that stopped runs left in %2</source>
        <translation>se borraron %1 archivos temporales (.tavro-*.part) que dejaron en %2 lotes detenidos</translation>
    </message>
    <message>
        <source>removed %1 temporary files (.tavro-*.part) of statements that did not finish</source>
        <translation>se borraron %1 archivos temporales (.tavro-*.part) de estados de cuenta que no terminaron</translation>
    </message>
    <message>
        <source>tavro batch-worker is started by tavro batch, which tells it the database on its standard input</source>
        <translation>tavro batch-worker lo inicia tavro batch, que le indica la base de datos por su entrada estándar</translation>
    </message>
    <message>
        <source>--since takes a UTC date such as 2026-12-01, or a time such as 2026-12-01T08:30, not &apos;%1&apos;</source>
        <translation>--since recibe una fecha UTC como 2026-12-01, o una hora como 2026-12-01T08:30, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>tavro init --db DB [--demo] [--force]
Creates the host tables that are missing, and the audit table AUDITORIA
(rows are only ever added to it). --demo adds the demo company; on a
database that already holds loans it refuses unless --force is given,
which first empties every host table (not AUDITORIA).
</source>
        <translation>tavro init --db BD [--demo] [--force]
Crea las tablas del sistema que falten, y la tabla de auditoría AUDITORIA
(a ella solo se agregan filas). --demo agrega la empresa de demostración; en
una base de datos que ya tiene libranzas se niega, a menos que se dé --force,
que primero vacía todas las tablas del sistema (no AUDITORIA).
</translation>
    </message>
    <message>
        <source>%1 records the messages of an earlier run (%2 statements); a new run would mail them again. Finish that run with --resume, or give a new --out folder for a new one</source>
        <translation>%1 registra los mensajes de una ejecución anterior (%2 estados de cuenta); una nueva ejecución los enviaría de nuevo. Termine esa ejecución con --resume, o indique una nueva carpeta --out para una nueva</translation>
    </message>
    <message>
        <source>unknown  %1 %2: the message to %3 (Message-ID &lt;%4&gt;) went to the server as the earlier run stopped, and may have been received; not sent again (--resend-unknown sends it)</source>
        <translation>desconocido  %1 %2: el mensaje a %3 (Message-ID &lt;%4&gt;) iba al servidor cuando la ejecución anterior se detuvo, y puede haberse recibido; no se envía de nuevo (--resend-unknown lo envía)</translation>
    </message>
    <message>
        <source>%1 statements of unknown fate were not sent again; ask the employees, or run again with --resume --resend-unknown</source>
        <translation>%1 estados de cuenta de suerte desconocida no se enviaron de nuevo; pregunte a los empleados, o ejecute de nuevo con --resume --resend-unknown</translation>
    </message>
    <message>
        <source>the statement&apos;s PDF was not written; nothing was mailed</source>
        <translation>el PDF del estado de cuenta no se escribió; no se envió nada</translation>
    </message>
    <message>
        <source>the message %1 cannot be read back</source>
        <translation>el mensaje %1 no se puede volver a leer</translation>
    </message>
    <message>
        <source>cannot make a private folder for the statements to mail</source>
        <translation>no se puede crear una carpeta privada para los estados de cuenta por enviar</translation>
    </message>
    <message>
        <source>--destination takes Disco, MetaFile, Archivo, Correo or printer, not &apos;%1&apos;</source>
        <translation>--destination recibe Disco, MetaFile, Archivo, Correo o printer, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>: Correo is written with a capital C and small letters</source>
        <translation>: Correo se escribe con C mayúscula y letras minúsculas</translation>
    </message>
    <message>
        <source>--destination Correo mails what is printed; --preview close would print nothing</source>
        <translation>--destination Correo envía lo que se imprime; --preview close no imprimiría nada</translation>
    </message>
    <message>
        <source>cannot write the message %1: %2</source>
        <translation>no se puede escribir el mensaje %1: %2</translation>
    </message>
    <message>
        <source>the statement of loan %1 of employee %2</source>
        <translation>el estado de cuenta de la libranza %1 del empleado %2</translation>
    </message>
    <message>
        <source>%1 was not sent: %2</source>
        <translation>%1 no se envió: %2</translation>
    </message>
    <message>
        <source>%1 was not sent: the employee has no e-mail address (CORREO is empty); add it with tavro recipients import</source>
        <translation>%1 no se envió: el empleado no tiene dirección de correo (CORREO está vacío); agréguela con tavro recipients import</translation>
    </message>
    <message>
        <source>%1 was not sent: %2 is not a valid e-mail address; correct it with tavro recipients import</source>
        <translation>%1 no se envió: %2 no es una dirección de correo válida; corríjala con tavro recipients import</translation>
    </message>
    <message>
        <source>%1 was not sent: the employee has no password (CLAVE), which --pdf-password-rule recipients needs for every employee</source>
        <translation>%1 no se envió: el empleado no tiene clave (CLAVE), que --pdf-password-rule recipients necesita para cada empleado</translation>
    </message>
    <message>
        <source>%1 was not sent: the printed PDF cannot be read back</source>
        <translation>%1 no se envió: el PDF impreso no se puede volver a leer</translation>
    </message>
    <message>
        <source>your identity number, the code the payroll office knows you by, digits only, without points or blanks</source>
        <translation>su número de identificación, el código con el que la oficina de nómina lo conoce, solo los dígitos, sin puntos ni espacios</translation>
    </message>
    <message>
        <source>the password that the payroll office gave you for your statements</source>
        <translation>la clave que la oficina de nómina le entregó para sus estados de cuenta</translation>
    </message>
    <message>
        <source>Statement of your loan %1 - %2</source>
        <translation>Estado de cuenta de su libranza %1 - %2</translation>
    </message>
    <message>
        <source>Dear %1,

Attached is the statement of your loan %2 with %3, in the file %4.

The file is protected with a password: %5. Your PDF reader asks for it when you open the file.

This message was sent by the payroll office; please do not reply to it.
</source>
        <translation>Apreciado(a) %1:

Adjunto encontrará el estado de cuenta de su libranza %2 con %3, en el archivo %4.

El archivo está protegido con una clave: %5. Su lector de PDF se la pide al abrir el archivo.

Este mensaje lo envió la oficina de nómina; por favor no lo responda.
</translation>
    </message>
    <message>
        <source>%1 was not sent to %2 after %3 attempts over %4 seconds: %5; run the batch again with --resume later</source>
        <translation>%1 no se envió a %2 tras %3 intentos en %4 segundos: %5; ejecute el lote de nuevo con --resume más tarde</translation>
    </message>
    <message>
        <source>%1 was not sent to %2: %3</source>
        <translation>%1 no se envió a %2: %3</translation>
    </message>
    <message>
        <source>%1 was not sent to %2: %3; once the server works, run the batch again with --resume to send it</source>
        <translation>%1 no se envió a %2: %3; cuando el servidor funcione, ejecute el lote de nuevo con --resume para enviarlo</translation>
    </message>
    <message>
        <source>%1 was sent to %2, but the mail journal could not record it: %3; --resume will report it as of unknown fate</source>
        <translation>%1 se envió a %2, pero el registro de correo no pudo anotarlo: %3; --resume lo informará como de suerte desconocida</translation>
    </message>
    <message>
        <source>cannot open the mail journal %1: %2</source>
        <translation>no se puede abrir el registro de correo %1: %2</translation>
    </message>
    <message>
        <source>cannot write the mail journal %1: %2</source>
        <translation>no se puede escribir el registro de correo %1: %2</translation>
    </message>
    <message>
        <source>cannot read the mail journal %1</source>
        <translation>no se puede leer el registro de correo %1</translation>
    </message>
    <message>
        <source>the sender %1 (--mail-from) is not one e-mail address</source>
        <translation>el remitente %1 (--mail-from) no es una dirección de correo</translation>
    </message>
    <message>
        <source>cannot read the secret file %1: %2</source>
        <translation>no se puede leer el archivo secreto %1: %2</translation>
    </message>
    <message>
        <source>the secret file %1 may be read or changed by others (mode %2); make it yours alone: chmod 600 %1</source>
        <translation>el archivo secreto %1 pueden leerlo o cambiarlo otros (modo %2); hágalo solo suyo: chmod 600 %1</translation>
    </message>
    <message>
        <source>the secret file %1 is empty; put the password on its first line</source>
        <translation>el archivo secreto %1 está vacío; ponga la clave en su primera línea</translation>
    </message>
    <message>
        <source>--destination Correo needs --smtp-url (smtp://HOST:PORT or smtps://HOST:PORT), or --dry-run to write the messages only</source>
        <translation>--destination Correo necesita --smtp-url (smtp://SERVIDOR:PUERTO o smtps://SERVIDOR:PUERTO), o --dry-run para solo escribir los mensajes</translation>
    </message>
    <message>
        <source>--smtp-url takes smtp://HOST[:PORT] or smtps://HOST[:PORT], not &apos;%1&apos;</source>
        <translation>--smtp-url recibe smtp://SERVIDOR[:PUERTO] o smtps://SERVIDOR[:PUERTO], no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--smtp-url names no account or password; give the account with --smtp-user and the password in --smtp-password-file</source>
        <translation>--smtp-url no lleva cuenta ni clave; indique la cuenta con --smtp-user y la clave en --smtp-password-file</translation>
    </message>
    <message>
        <source>--smtp-password-file needs --smtp-user, the account it belongs to</source>
        <translation>--smtp-password-file necesita --smtp-user, la cuenta a la que pertenece</translation>
    </message>
    <message>
        <source>cannot read the certificate authorities file %1 (--smtp-ca-file)</source>
        <translation>no se puede leer el archivo de autoridades de certificación %1 (--smtp-ca-file)</translation>
    </message>
    <message>
        <source>--destination Correo needs --mail-from, the sender&apos;s address (&apos;Nomina &lt;nomina@example.com&gt;&apos; or nomina@example.com)</source>
        <translation>--destination Correo necesita --mail-from, la dirección del remitente (&apos;Nomina &lt;nomina@example.com&gt;&apos; o nomina@example.com)</translation>
    </message>
    <message>
        <source>--smtp-timeout takes a number of seconds from 1 to 3600, not &apos;%1&apos;</source>
        <translation>--smtp-timeout recibe un número de segundos de 1 a 3600, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--mail-rate takes the messages a minute, a number above 0, not &apos;%1&apos;</source>
        <translation>--mail-rate recibe los mensajes por minuto, un número mayor que 0, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--mail-retries takes a whole number from 0 to 10, not &apos;%1&apos;</source>
        <translation>--mail-retries recibe un número entero de 0 a 10, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--mail-backoff takes a number of seconds from 0 to 600, not &apos;%1&apos;</source>
        <translation>--mail-backoff recibe un número de segundos de 0 a 600, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--pdf-password-rule takes employee or recipients, not &apos;%1&apos;</source>
        <translation>--pdf-password-rule recibe employee o recipients, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>the PDF&apos;s password is empty; a statement is never mailed unprotected</source>
        <translation>la clave del PDF está vacía; un estado de cuenta nunca se envía sin protección</translation>
    </message>
    <message>
        <source>the statement&apos;s PDF could not be encrypted: %1</source>
        <translation>el PDF del estado de cuenta no se pudo cifrar: %1</translation>
    </message>
    <message>
        <source>cannot read the recipients file %1</source>
        <translation>no se puede leer el archivo de destinatarios %1</translation>
    </message>
    <message>
        <source>the recipients file %1 is empty; its first line names the columns EMPLEADO,CORREO (and CLAVE)</source>
        <translation>el archivo de destinatarios %1 está vacío; su primera línea nombra las columnas EMPLEADO,CORREO (y CLAVE)</translation>
    </message>
    <message>
        <source>the first line of the recipients file %1 must name the columns EMPLEADO and CORREO (and CLAVE for the passwords), not &apos;%2&apos;</source>
        <translation>la primera línea del archivo de destinatarios %1 debe nombrar las columnas EMPLEADO y CORREO (y CLAVE para las claves), no &apos;%2&apos;</translation>
    </message>
    <message>
        <source>the recipients file %1 holds passwords (CLAVE) and others may read it; make it yours alone: chmod 600 %1</source>
        <translation>el archivo de destinatarios %1 tiene claves (CLAVE) y otros pueden leerlo; hágalo solo suyo: chmod 600 %1</translation>
    </message>
    <message>
        <source>line %1 of the recipients file %2 has a field with unbalanced quotes</source>
        <translation>la línea %1 del archivo de destinatarios %2 tiene un campo con comillas sin cerrar</translation>
    </message>
    <message>
        <source>line %1 names no employee (EMPLEADO)</source>
        <translation>la línea %1 no nombra ningún empleado (EMPLEADO)</translation>
    </message>
    <message>
        <source>line %1: the address %2 of employee %3 is not a valid e-mail address</source>
        <translation>línea %1: la dirección %2 del empleado %3 no es una dirección de correo válida</translation>
    </message>
    <message>
        <source>line %1: employee %2 appears a second time; give each one address</source>
        <translation>línea %1: el empleado %2 aparece por segunda vez; dé a cada uno una dirección</translation>
    </message>
    <message>
        <source>employee %1 has no address in %2; add a line for the employee</source>
        <translation>el empleado %1 no tiene dirección en %2; agregue una línea para el empleado</translation>
    </message>
    <message>
        <source>employee %1 has no address in the table CORREO_EMPLEADO; add it with tavro recipients import FILE.csv</source>
        <translation>el empleado %1 no tiene dirección en la tabla CORREO_EMPLEADO; agréguela con tavro recipients import ARCHIVO.csv</translation>
    </message>
    <message>
        <source>tavro recipients import --db DB FILE.csv
tavro recipients list   --db DB
import adds or replaces the addresses of the employees of FILE.csv in the table
CORREO_EMPLEADO (tavro init creates it): a header line, then one line per employee,
with the columns EMPLEADO,CORREO and, for --pdf-password-rule recipients, CLAVE
(the password of the employee&apos;s PDFs; the file must then be readable by you alone).
Nothing is written when a line is wrong. list shows each employee&apos;s address and
whether a password is kept, never the password.
</source>
        <translation>tavro recipients import --db BD ARCHIVO.csv
tavro recipients list   --db BD
import agrega o reemplaza las direcciones de los empleados de ARCHIVO.csv en la tabla
CORREO_EMPLEADO (tavro init la crea): una línea de encabezado y luego una línea por
empleado, con las columnas EMPLEADO,CORREO y, para --pdf-password-rule recipients, CLAVE
(la clave de los PDF del empleado; el archivo debe ser entonces legible solo por usted).
No se escribe nada cuando una línea está errada. list muestra la dirección de cada
empleado y si tiene clave guardada, nunca la clave.
</translation>
    </message>
    <message>
        <source>tavro recipients takes import FILE.csv or list, not &apos;%1&apos;</source>
        <translation>tavro recipients recibe import ARCHIVO.csv o list, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>tavro recipients import needs the CSV file to read</source>
        <translation>tavro recipients import necesita el archivo CSV que leer</translation>
    </message>
    <message>
        <source>tavro recipients list takes no file</source>
        <translation>tavro recipients list no recibe archivo</translation>
    </message>
    <message>
        <source>%1 addresses imported into CORREO_EMPLEADO</source>
        <translation>%1 direcciones importadas a CORREO_EMPLEADO</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>sí</translation>
    </message>
    <message>
        <source>no</source>
        <translation>no</translation>
    </message>
    <message>
        <source>the mail server %1 does not offer STARTTLS, and tavro sends mail only over an encrypted connection: enable STARTTLS on the server, or use smtps://</source>
        <translation>el servidor de correo %1 no ofrece STARTTLS, y tavro envía correo solo por una conexión cifrada: active STARTTLS en el servidor, o use smtps://</translation>
    </message>
    <message>
        <source>the TLS connection to the mail server %1 failed: %2; if the server&apos;s certificate is signed by your own authority, name its file with --smtp-ca-file</source>
        <translation>la conexión TLS con el servidor de correo %1 falló: %2; si el certificado del servidor lo firma su propia autoridad, indique su archivo con --smtp-ca-file</translation>
    </message>
    <message>
        <source>the mail server answered: %1</source>
        <translation>el servidor de correo respondió: %1</translation>
    </message>
    <message>
        <source>the mail server refused the message: %1</source>
        <translation>el servidor de correo rechazó el mensaje: %1</translation>
    </message>
    <message>
        <source>the mail server %1 cannot be reached or went away: %2</source>
        <translation>el servidor de correo %1 no se puede alcanzar o se fue: %2</translation>
    </message>
    <message>
        <source>--destination Correo answers from the command line; in the clerk&apos;s window use Send by e-mail</source>
        <translation>--destination Correo responde desde la línea de comandos; en la ventana del auxiliar use Enviar por correo</translation>
    </message>
    <message>
        <source>--dry-run needs --out DIR, an existing folder for the message</source>
        <translation>--dry-run necesita --out CARPETA, una carpeta existente para el mensaje</translation>
    </message>
    <message>
        <source>cannot make a private folder for the statement to mail</source>
        <translation>no se puede crear una carpeta privada para el estado de cuenta por enviar</translation>
    </message>
    <message>
        <source>message to %1 written to %2 (nothing sent)</source>
        <translation>mensaje a %1 escrito en %2 (no se envió nada)</translation>
    </message>
    <message>
        <source>sent to %1 (Message-ID &lt;%2&gt;)</source>
        <translation>enviado a %1 (Message-ID &lt;%2&gt;)</translation>
    </message>
    <message>
        <source>%1; the loan was not printed. Correct the row in MSP and print it again (--resume prints the loans not delivered).</source>
        <translation>%1; el préstamo no se imprimió. Corrija la fila en MSP e imprímalo de nuevo (--resume imprime los préstamos no entregados).</translation>
    </message>
    <message>
        <source>%1; the loan is not in the list. Correct the row in MSP.</source>
        <translation>%1; el préstamo no está en la lista. Corrija la fila en MSP.</translation>
    </message>
    <message>
        <source>the windows of tavro cannot be loaded (%1); install tavro again, or use --ui batch to answer from the command line</source>
        <translation>no se pueden cargar las ventanas de tavro (%1); instale tavro de nuevo, o use --ui batch para responder desde la línea de comandos</translation>
    </message>
    <message>
        <source>%1 has no entry %2; install tavro again</source>
        <translation>%1 no tiene la entrada %2; instale tavro de nuevo</translation>
    </message>
    <message>
        <source>tavro audit --db DB [--since DATE] [--employee CODE] [--format table|csv|json]
Lists the audit record of the statements (the table AUDITORIA), oldest first:
when (UTC), the system user and machine, the application user (--user), the loan,
the destination and where the statement went (file, printer and job, address),
its pages, the PDF&apos;s SHA-256 and the exit status.
</source>
        <translation>tavro audit --db BD [--since FECHA] [--employee CÓDIGO] [--format table|csv|json]
Lista el registro de auditoría de las libranzas (la tabla AUDITORIA), la más antigua
primero: cuándo (UTC), el usuario y la máquina del sistema, el usuario de la aplicación
(--user), la libranza, el destino y adónde fue (archivo, impresora y trabajo, dirección),
sus páginas, el SHA-256 del PDF y el estado de salida.
</translation>
    </message>
    <message>
        <source>tavro batch --db DB [--employee CODE] --out DIR [--jobs N] [--shard K/N] [--resume]
            [--redo-changed] [--timeout SECONDS] [--retry-for SECONDS] [choices]
Prints the statement of every loan (of one employee) with N worker processes that
each print one statement after another. With --destination Disco each statement is
DIR/EMPLOYEE-LOAN.pdf, with MetaFile DIR/EMPLOYEE-LOAN001.wmf ... and
DIR/EMPLOYEE-LOAN.wsy; otherwise the pages go to the printer. Codes with other
characters than letters, digits and &apos;_&apos; are written with &apos;_&apos; and a checksum of the
codes: EMPLOYEE_X-LOAN~1a2b3c4d5e6f.
DIR/manifest.jsonl (manifest-K-of-N.jsonl for a shard) gets one JSON line per
loan as it ends, synced to the disk; a run that ends keeps one line per loan. One
batch at a time writes a manifest: a second one ends at once (1), naming the
first&apos;s PID and host. SIGINT, SIGTERM, SIGHUP: the workers get 10 s to end, then
SIGKILL. Each statement ends with the status of tavro statement; the batch
ends with the worst of them (0 &lt; 3 &lt; 2 &lt; 1), or 128 + the signal that stopped it.
Progress goes to standard error; standard output lists the loans (on a terminal
only those that did not go cleanly) and a summary.
With --destination Correo each statement is mailed to its employee (the settings
below); DIR/mail-journal.jsonl records each message before it is sent and once the
server took it. --resume sends only what was not sent; a message whose fate is
unknown (the batch stopped while the server answered) is reported and sent again
only with --resend-unknown. --dry-run writes DIR/EMPLOYEE-LOAN.eml and sends nothing.
</source>
        <translation>tavro batch --db BD [--employee CÓDIGO] --out CARPETA [--jobs N] [--shard K/N] [--resume]
            [--redo-changed] [--timeout SEGUNDOS] [--retry-for SEGUNDOS] [opciones]
Imprime el estado de cuenta de cada libranza (de un empleado) con N procesos de trabajo
que imprimen cada uno un estado tras otro. Con --destination Disco cada estado de cuenta
es CARPETA/EMPLEADO-LIBRANZA.pdf, con MetaFile CARPETA/EMPLEADO-LIBRANZA001.wmf ... y
CARPETA/EMPLEADO-LIBRANZA.wsy; si no, las páginas van a la impresora. Los códigos con
caracteres distintos de letras, dígitos y &apos;_&apos; se escriben con &apos;_&apos; y una suma de control
de los códigos: EMPLEADO_X-LIBRANZA~1a2b3c4d5e6f.
CARPETA/manifest.jsonl (manifest-K-of-N.jsonl para una parte) recibe una línea JSON por
libranza a medida que termina, guardada en el disco; una ejecución que termina deja una
línea por libranza. Un solo lote a la vez escribe un manifiesto: un segundo termina de
inmediato (1) y nombra el PID y el servidor del primero. SIGINT, SIGTERM, SIGHUP: los
procesos de trabajo tienen 10 s para terminar, luego SIGKILL. Cada estado de cuenta
termina con el código de salida de tavro statement; el lote termina con el peor de ellos
(0 &lt; 3 &lt; 2 &lt; 1), o con 128 + la señal que lo detuvo. El avance va a la salida de
errores; la salida estándar lista las libranzas (en una terminal, solo las que no
salieron bien) y un resumen.
Con --destination Correo cada estado de cuenta se envía por correo a su empleado (las
opciones de abajo); CARPETA/mail-journal.jsonl registra cada mensaje antes de enviarlo y
cuando el servidor lo recibió. --resume envía solo lo que no se envió; un mensaje de
suerte desconocida (el lote se detuvo mientras el servidor respondía) se informa y se
envía de nuevo solo con --resend-unknown. --dry-run escribe CARPETA/EMPLEADO-LIBRANZA.eml
y no envía nada.
</translation>
    </message>
    <message>
        <source>--retry-for takes a number of seconds from 0 to 86400, not &apos;%1&apos;</source>
        <translation>--retry-for recibe un número de segundos de 0 a 86400, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>cannot begin the batch&apos;s reading of the database: %1</source>
        <translation>el lote no puede empezar a leer la base de datos: %1</translation>
    </message>
    <message>
        <source>the database was lost while this statement was printed (%1); it was printed again from the start once the database was back</source>
        <translation>se perdió la base de datos mientras se imprimía este estado de cuenta (%1); se imprimió de nuevo desde el comienzo cuando la base de datos volvió</translation>
    </message>
    <message>
        <source>the database was lost (%1); the statements it cut short are printed again once it is back, waited for up to %2 s (--retry-for)</source>
        <translation>se perdió la base de datos (%1); los estados de cuenta que quedaron a medias se imprimen de nuevo cuando vuelva, esperándola hasta %2 s (--retry-for)</translation>
    </message>
    <message>
        <source>the database is back after %1 s; the batch goes on</source>
        <translation>la base de datos volvió después de %1 s; el lote continúa</translation>
    </message>
    <message>
        <source>the database has been away for more than %1 s (--retry-for): %2</source>
        <translation>la base de datos lleva más de %1 s sin responder (--retry-for): %2</translation>
    </message>
    <message>
        <source>the database was lost while this statement was printed, and was not back within %1 s (--retry-for): %2</source>
        <translation>se perdió la base de datos mientras se imprimía este estado de cuenta, y no volvió en %1 s (--retry-for): %2</translation>
    </message>
    <message>
        <source>the batch&apos;s view of the database cannot be opened: %1</source>
        <translation>no se puede abrir la vista del lote sobre la base de datos: %1</translation>
    </message>
    <message>
        <source>the printing library cannot be loaded (%1); install tavro again</source>
        <translation>no se puede cargar la biblioteca de impresión (%1); instale tavro de nuevo</translation>
    </message>
    <message>
        <source>; or keep the page images alone with --preview close</source>
        <translation>; o conserve solo las imágenes de página con --preview close</translation>
    </message>
    <message>
        <source>; or write a PDF file with --destination Disco --file FILE</source>
        <translation>; o escriba un archivo PDF con --destination Disco --file ARCHIVO</translation>
    </message>
    <message>
        <source>the printer &apos;%1&apos; is not known to the system, which has no printer set up; set one up (lpadmin)%2</source>
        <translation>el sistema no conoce la impresora &apos;%1&apos; y no tiene ninguna impresora instalada; instale una (lpadmin)%2</translation>
    </message>
    <message>
        <source>the statement would go to a printer, and no printer is set up on this system; set one up (lpadmin)%1</source>
        <translation>el estado de cuenta iría a una impresora y este sistema no tiene ninguna instalada; instale una (lpadmin)%1</translation>
    </message>
    <message>
        <source>the statement would go to the default printer, and the system has none; name one with --printer (the printers: %1)%2</source>
        <translation>el estado de cuenta iría a la impresora predeterminada y el sistema no tiene ninguna; nombre una con --printer (las impresoras: %1)%2</translation>
    </message>
    <message>
        <source>the printer &apos;%1&apos; is not known to the system; the printers: %2%3</source>
        <translation>el sistema no conoce la impresora &apos;%1&apos;; las impresoras: %2%3</translation>
    </message>
    <message>
        <source> (--%1 is an option of tavro %2)</source>
        <translation> (--%1 es una opción de tavro %2)</translation>
    </message>
    <message>
        <source> (%1 comes from %2)</source>
        <translation> (%1 viene de %2)</translation>
    </message>
    <message>
        <source>--db-password-file is for a PostgreSQL database; %1 is a SQLite file, which has no password</source>
        <translation>--db-password-file es para una base de datos PostgreSQL; %1 es un archivo SQLite, que no tiene contraseña</translation>
    </message>
    <message>
        <source>--db names a password and --db-password-file another; give the password once, in the file</source>
        <translation>--db nombra una contraseña y --db-password-file otra; dé la contraseña una sola vez, en el archivo</translation>
    </message>
    <message>
        <source>tavro config list [--show-origin] [settings]
Prints every setting that has a value, as key=value. A setting is read from,
each over the one before: the system&apos;s file (%1), the user&apos;s
file (%2), the variables TAVRO_DB, TAVRO_DESTINATION, ...
and the command line. The files are INI files with the keys at the top: db = demo.db.
A password is never printed.
</source>
        <translation>tavro config list [--show-origin] [ajustes]
Imprime cada ajuste que tiene un valor, como clave=valor. Un ajuste se lee de,
cada uno sobre el anterior: el archivo del sistema (%1), el del
usuario (%2), las variables TAVRO_DB, TAVRO_DESTINATION, ...
y la línea de comandos. Los archivos son INI con las claves al comienzo: db = demo.db.
Nunca se imprime una contraseña.
</translation>
    </message>
    <message>
        <source>tavro config takes list, not &apos;%1&apos;; see tavro config --help</source>
        <translation>tavro config recibe list, no &apos;%1&apos;; vea tavro config --help</translation>
    </message>
    <message>
        <source>%1 sets %2 to &apos;%3&apos;; a switch is true or false</source>
        <translation>%1 da a %2 el valor &apos;%3&apos;; un interruptor es true o false</translation>
    </message>
    <message>
        <source>cannot read the configuration %1: %2</source>
        <translation>no se puede leer la configuración %1: %2</translation>
    </message>
    <message>
        <source>the configuration %1 is not a plain file; remove it or make it one</source>
        <translation>la configuración %1 no es un archivo común; bórrela o conviértala en uno</translation>
    </message>
    <message>
        <source>the configuration %1 may be changed by others than its owner (mode %2); tavro refuses it: chmod go-w %1, owned by you or root</source>
        <translation>la configuración %1 puede ser cambiada por otros además de su dueño (modo %2); tavro la rechaza: chmod go-w %1, y que sea suya o de root</translation>
    </message>
    <message>
        <source>the configuration %1 is not an INI file that can be read; lines are key = value</source>
        <translation>la configuración %1 no es un archivo INI legible; las líneas son clave = valor</translation>
    </message>
    <message>
        <source>the configuration %1 has the unknown key &apos;%2&apos;; the keys are %3, at the top of the file</source>
        <translation>la configuración %1 tiene la clave desconocida &apos;%2&apos;; las claves son %3, al comienzo del archivo</translation>
    </message>
    <message>
        <source>the configuration %1 holds a password in %2 and others may read it (mode %3); tavro refuses it: keep the password in a file of its own (db-password-file) or chmod 600 %1</source>
        <translation>la configuración %1 contiene una contraseña en %2 y otros pueden leerla (modo %3); tavro la rechaza: guarde la contraseña en un archivo aparte (db-password-file) o chmod 600 %1</translation>
    </message>
    <message>
        <source>tavro loans --db DB [--employee CODE] [--format table|csv|csv-raw|json]
Lists the loans of the MSP table (of one employee) in key order: employee, loan,
class, value and description, under a header of the column names. CSV fields are
quoted where needed, the value is a plain number; JSON objects are keyed by the
column names.
</source>
        <translation>tavro loans --db BD [--employee CÓDIGO] [--format table|csv|csv-raw|json]
Lista las libranzas de la tabla MSP (de un empleado) en orden de llave: empleado,
libranza, clase, valor y descripción, bajo un encabezado con los nombres de las columnas.
En CSV los campos van entre comillas donde hace falta y el valor es un número simple;
los objetos JSON llevan los nombres de las columnas.
</translation>
    </message>
    <message>
        <source>--format takes table, csv, csv-raw or json, not &apos;%1&apos;</source>
        <translation>--format recibe table, csv, csv-raw o json, no &apos;%1&apos;</translation>
    </message>
    <message>
        <source>usage: tavro COMMAND [options]   (tavro COMMAND --help for each)
  init      --db DB [--demo] [--force]  create the tables; --demo adds sample data
  statement --db DB --employee CODE --loan NUMBER [choices]
  batch     --db DB [--employee CODE] --out DIR [--jobs N] [--shard K/N] [--resume]
            [--timeout SECONDS] [choices]
  loans     --db DB [--employee CODE] [--format table|csv|csv-raw|json]  list the loans
  trace     --db DB [--clear]           print (or empty) the RRU rows in order
  var       --db DB NAME [VALUE]        read or set a system variable
  audit     --db DB [--since DATE] [--employee CODE]   who printed which statement
  recipients --db DB import FILE.csv | list   the employees&apos; e-mail addresses
  window    [--db DB]                   the clerk&apos;s window (also tavro alone, on a desktop)
  config    list [--show-origin]        the settings and where they come from
  --version                             the version of tavro
DB is a SQLite file, or postgresql://user@host:port/dbname, or
&apos;postgresql://user@/dbname?host=/socket/dir&apos; for a server on a local socket.
Settings such as --db may come from /etc/tavro/tavro.conf, ~/.config/tavro/tavro.conf
and TAVRO_DB, ...: see tavro config --help.
</source>
        <translation>uso: tavro COMANDO [opciones]   (tavro COMANDO --help para cada uno)
  init      --db BD [--demo] [--force]  crea las tablas; --demo agrega datos de ejemplo
  statement --db BD --employee CÓDIGO --loan NÚMERO [opciones]
  batch     --db BD [--employee CÓDIGO] --out CARPETA [--jobs N] [--shard K/N] [--resume]
            [--timeout SEGUNDOS] [opciones]
  loans     --db BD [--employee CÓDIGO] [--format table|csv|csv-raw|json]  lista las libranzas
  trace     --db BD [--clear]           imprime (o borra) las filas de RRU en orden
  var       --db BD NOMBRE [VALOR]      lee o asigna una variable del sistema
  audit     --db BD [--since FECHA] [--employee CÓDIGO]   quién imprimió cada libranza
  recipients --db BD import ARCHIVO.csv | list   los correos de los empleados
  window    [--db BD]                   la ventana del auxiliar (también tavro solo, en un escritorio)
  config    list [--show-origin]        los ajustes y de dónde viene cada uno
  --version                             la versión de tavro
BD es un archivo SQLite, o postgresql://usuario@servidor:puerto/base, o
&apos;postgresql://usuario@/base?host=/carpeta/del/socket&apos; para un servidor en un socket local.
Ajustes como --db pueden venir de /etc/tavro/tavro.conf, ~/.config/tavro/tavro.conf
y TAVRO_DB, ...: vea tavro config --help.
</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;; the commands are init, statement, batch, loans, trace, var, audit, recipients, window and config</source>
        <translation>comando desconocido &apos;%1&apos;; los comandos son init, statement, batch, loans, trace, var, audit, recipients, window y config</translation>
    </message>
    <message>
        <source>the host database: a SQLite file, or a PostgreSQL URI
(postgresql://user@host:port/dbname)</source>
        <translation>la base de datos del anfitrión: un archivo SQLite, o una URI de PostgreSQL
(postgresql://usuario@servidor:puerto/base)</translation>
    </message>
    <message>
        <source>a file that holds the PostgreSQL password alone
(readable by its owner only, as ~/.pgpass)</source>
        <translation>un archivo que contiene solo la contraseña de PostgreSQL
(legible solo por su dueño, como ~/.pgpass)</translation>
    </message>
    <message>
        <source>add the demo company</source>
        <translation>agrega la empresa de ejemplo</translation>
    </message>
    <message>
        <source>with --demo on a database that holds loans: empty every
host table first</source>
        <translation>con --demo en una base que tiene libranzas: vacía antes cada
tabla del anfitrión</translation>
    </message>
    <message>
        <source>the employee&apos;s code (batch, loans, audit: only this employee)</source>
        <translation>el código del empleado (batch, loans, audit: solo este empleado)</translation>
    </message>
    <message>
        <source>the loan&apos;s number</source>
        <translation>el número de la libranza</translation>
    </message>
    <message>
        <source>the folder that receives the statements (made when missing)</source>
        <translation>la carpeta que recibe los estados de cuenta (se crea si falta)</translation>
    </message>
    <message>
        <source>worker processes (1 to 64, default 1)</source>
        <translation>procesos de trabajo (1 a 64, por omisión 1)</translation>
    </message>
    <message>
        <source>only the loans of share K of N (1 &lt;= K &lt;= N), by a hash of
the codes: N shards print every loan exactly once</source>
        <translation>solo las libranzas de la parte K de N (1 &lt;= K &lt;= N), por un hash de
los códigos: N partes imprimen cada libranza exactamente una vez</translation>
    </message>
    <message>
        <source>leave out the loans that the manifest records as delivered
with their files unchanged; the choices that shape the files
must be those the manifest records, else the batch ends (1)</source>
        <translation>omite las libranzas que el manifiesto registra como entregadas
con sus archivos sin cambios; las opciones que dan forma a los
archivos deben ser las que registra el manifiesto, si no el lote
termina (1)</translation>
    </message>
    <message>
        <source>with --resume: print again the loans made with other
choices; once one is delivered again, its old files that the
new statement does not replace are removed</source>
        <translation>con --resume: imprime otra vez las libranzas hechas con otras
opciones; cuando una se entrega de nuevo, se borran sus archivos
viejos que el nuevo estado de cuenta no reemplaza</translation>
    </message>
    <message>
        <source>longest time for one statement (1 to 86400, default 600); a
worker that takes longer is replaced and its loan fails</source>
        <translation>tiempo máximo para un estado de cuenta (1 a 86400, por omisión 600);
un proceso que tarde más se reemplaza y su libranza falla</translation>
    </message>
    <message>
        <source>how long a lost database is waited for (default 300, 0: not
at all); the statements it cut short are printed again once
it is back</source>
        <translation>cuánto se espera una base de datos perdida (por omisión 300, 0:
nada); los estados de cuenta que cortó se imprimen de nuevo
cuando vuelve</translation>
    </message>
    <message>
        <source>table: aligned columns for reading (the default); csv:
comma-separated, a text that begins with = + - @, a tab or a
carriage return gets a leading &apos; so that a spreadsheet shows
it as text; csv-raw: the same without that guard, the
database&apos;s bytes; json: an array of objects, one per loan</source>
        <translation>table: columnas alineadas para leer (por omisión); csv:
separado por comas, un texto que empieza con = + - @, un
tabulador o un retorno de carro lleva delante &apos; para que una
hoja de cálculo lo muestre como texto; csv-raw: lo mismo sin esa
protección, los bytes de la base; json: un arreglo de objetos,
uno por libranza</translation>
    </message>
    <message>
        <source>the statements from that UTC date (2026-12-01) or time
(2026-12-01T08:30) on</source>
        <translation>los estados de cuenta desde esa fecha UTC (2026-12-01) u hora
(2026-12-01T08:30)</translation>
    </message>
    <message>
        <source>table: aligned columns for reading (the default); csv:
every column, comma-separated, a field that a spreadsheet
would take for a formula begins with &apos;; json: an array of
objects keyed by the column names</source>
        <translation>table: columnas alineadas para leer (por omisión); csv: todas
las columnas, separadas por comas, un campo que una hoja de
cálculo tomaría por fórmula empieza con &apos;; json: un arreglo de
objetos con los nombres de las columnas como claves</translation>
    </message>
    <message>
        <source>empty the trace instead of printing it</source>
        <translation>vacía la traza en vez de imprimirla</translation>
    </message>
    <message>
        <source>say before each setting where its value comes from</source>
        <translation>dice antes de cada ajuste de dónde viene su valor</translation>
    </message>
    <message>
        <source>Disco (a PDF file), MetaFile (page images and their index),
Archivo, Correo (e-mail to the employee), or printer (the
current printer, the default)</source>
        <translation>Disco (un archivo PDF), MetaFile (imágenes de página y su índice),
Archivo, Correo (correo al empleado), o printer (la impresora
actual, por omisión)</translation>
    </message>
    <message>
        <source>Disco: the output file (- for standard output); MetaFile:
the file stem</source>
        <translation>Disco: el archivo de salida (- para la salida estándar);
MetaFile: la raíz de los archivos</translation>
    </message>
    <message>
        <source>put PREFIX- before every file name (letters, digits, _ and -)</source>
        <translation>pone PREFIJO- antes de cada nombre (letras, dígitos, _ y -)</translation>
    </message>
    <message>
        <source>printer used for Disco</source>
        <translation>impresora usada para Disco</translation>
    </message>
    <message>
        <source>the current printer before the call</source>
        <translation>la impresora actual antes de la llamada</translation>
    </message>
    <message>
        <source>number of copies (1 to 999)</source>
        <translation>número de copias (1 a 999)</translation>
    </message>
    <message>
        <source>one font for the whole report</source>
        <translation>una fuente para todo el informe</translation>
    </message>
    <message>
        <source>print in landscape</source>
        <translation>imprimir en horizontal</translation>
    </message>
    <message>
        <source>leave the destination dialog without a choice</source>
        <translation>dejar el diálogo de destino sin elección</translation>
    </message>
    <message>
        <source>the answer of the preview (default: print)</source>
        <translation>la respuesta de la vista previa (por omisión: print)</translation>
    </message>
    <message>
        <source>the answer of a stop message (default: continue)</source>
        <translation>la respuesta a un mensaje de parada (por omisión: continue)</translation>
    </message>
    <message>
        <source>company name (default: system variable Empresa)</source>
        <translation>nombre de la empresa (por omisión: la variable del sistema Empresa)</translation>
    </message>
    <message>
        <source>user name (default: the login name)</source>
        <translation>nombre del usuario (por omisión: el nombre de inicio de sesión)</translation>
    </message>
    <message>
        <source>the MAM record printed in the page header (default: the
first)</source>
        <translation>el registro MAM impreso en el encabezado (por omisión: el
primero)</translation>
    </message>
    <message>
        <source>answers from these options, or real windows (default: batch)</source>
        <translation>respuestas de estas opciones, o ventanas reales (por omisión: batch)</translation>
    </message>
    <message>
        <source>with --destination Correo --dry-run: the folder of the .eml</source>
        <translation>con --destination Correo --dry-run: la carpeta del .eml</translation>
    </message>
    <message>
        <source>smtp://HOST[:PORT] (STARTTLS required) or
smtps://HOST[:PORT]</source>
        <translation>smtp://SERVIDOR[:PUERTO] (STARTTLS obligatorio) o
smtps://SERVIDOR[:PUERTO]</translation>
    </message>
    <message>
        <source>the account of the mail server (AUTH)</source>
        <translation>la cuenta del servidor de correo (AUTH)</translation>
    </message>
    <message>
        <source>its password, on the first line of FILE (readable by you
alone)</source>
        <translation>su clave, en la primera línea de FILE (legible solo por
usted)</translation>
    </message>
    <message>
        <source>the certificate authorities of the server (default: the
system&apos;s)</source>
        <translation>las autoridades de certificación del servidor (por omisión:
las del sistema)</translation>
    </message>
    <message>
        <source>longest time for one message (default 60)</source>
        <translation>tiempo máximo para un mensaje (por omisión 60)</translation>
    </message>
    <message>
        <source>the sender, &apos;Name &lt;address&gt;&apos; or an address</source>
        <translation>el remitente, &apos;Nombre &lt;dirección&gt;&apos; o una dirección</translation>
    </message>
    <message>
        <source>at most N messages a minute (default: no limit)</source>
        <translation>a lo sumo N mensajes por minuto (por omisión: sin límite)</translation>
    </message>
    <message>
        <source>attempts more after a 4xx answer (0 to 10, default 3)</source>
        <translation>intentos más tras una respuesta 4xx (0 a 10, por omisión 3)</translation>
    </message>
    <message>
        <source>wait before the first retry, doubled for each next (default
5)</source>
        <translation>espera antes del primer reintento, doblada en cada siguiente
(por omisión 5)</translation>
    </message>
    <message>
        <source>addresses (EMPLEADO,CORREO[,CLAVE]) in place of
CORREO_EMPLEADO</source>
        <translation>direcciones (EMPLEADO,CORREO[,CLAVE]) en lugar de
CORREO_EMPLEADO</translation>
    </message>
    <message>
        <source>the PDF&apos;s password: the employee&apos;s code (default) or the
CLAVE column of the recipients</source>
        <translation>la clave del PDF: el código del empleado (por omisión) o la
columna CLAVE de los destinatarios</translation>
    </message>
    <message>
        <source>write each message as an .eml file into --out, send nothing</source>
        <translation>escribe cada mensaje como archivo .eml en --out, no envía nada</translation>
    </message>
    <message>
        <source>with --resume: send again the messages whose fate is unknown</source>
        <translation>con --resume: envía de nuevo los mensajes de suerte desconocida</translation>
    </message>
    <message>
        <source>options:
</source>
        <translation>opciones:
</translation>
    </message>
    <message>
        <source>  -h, --help              this help
</source>
        <translation>  -h, --help              esta ayuda
</translation>
    </message>
    <message>
        <source>choices (they answer the destination dialog and the preview in batch form):
</source>
        <translation>opciones de impresión (responden el diálogo de destino y la vista previa sin ventanas):
</translation>
    </message>
    <message>
        <source>e-mail (--destination Correo):
</source>
        <translation>correo (--destination Correo):
</translation>
    </message>
    <message>
        <source>tavro statement --db DB --employee CODE --loan NUMBER [choices]
Prints the statement of one loan, then GLOBALRESPONSE=N (the module&apos;s
response: 1 produced, 2 ended early). The exit status says what a
script needs to know:
  0  delivered and nothing went wrong (also: the preview was closed
     without printing)
  1  the application or the delivery failed: bad request, database
     unusable or lost, output not written, printer refused the job
  2  ended early: a missing reference, no destination chosen, the
     stop message answered &quot;end&quot;
  3  delivered, but a message about the data was shown on the way:
     the statement is incomplete
SIGINT, SIGTERM and SIGHUP remove the page images and any partly
written output before the process ends.
With --destination Correo the statement is mailed to the employee as a
PDF protected by a password; --dry-run --out DIR writes the message as
DIR/EMPLOYEE-LOAN.eml instead.
</source>
        <translation>tavro statement --db BD --employee CÓDIGO --loan NÚMERO [opciones]
Imprime el estado de cuenta de una libranza y luego GLOBALRESPONSE=N (la respuesta
del módulo: 1 producido, 2 terminó antes de tiempo). El código de salida dice lo que
un script necesita saber:
  0  entregado y nada salió mal (también: la vista previa se cerró
     sin imprimir)
  1  falló la aplicación o la entrega: solicitud errada, base de datos
     inutilizable o perdida, salida no escrita, impresora que rechazó el trabajo
  2  terminó antes de tiempo: falta una referencia, no se eligió destino, el
     mensaje de parada se respondió &quot;end&quot;
  3  entregado, pero en el camino se mostró un mensaje sobre los datos:
     el estado de cuenta está incompleto
SIGINT, SIGTERM y SIGHUP borran las imágenes de página y toda salida escrita
a medias antes de que el proceso termine.
Con --destination Correo el estado de cuenta se envía por correo al empleado como un
PDF protegido con clave; --dry-run --out CARPETA escribe el mensaje en
CARPETA/EMPLEADO-LIBRANZA.eml en su lugar.
</translation>
    </message>
    <message>
        <source>--file - (standard output) is for --destination Disco, the PDF; MetaFile writes several files</source>
        <translation>--file - (la salida estándar) es para --destination Disco, el PDF; MetaFile escribe varios archivos</translation>
    </message>
    <message>
        <source>--file - writes the PDF to standard output, which is a terminal; send it to a file (&gt; statement.pdf) or a program (| lp)</source>
        <translation>--file - escribe el PDF en la salida estándar, que es una terminal; envíelo a un archivo (&gt; estado.pdf) o a un programa (| lp)</translation>
    </message>
    <message>
        <source>tavro window [--db DB]
Opens the clerk&apos;s window: find an employee by code or name, see the employee&apos;s
loans and print the chosen statement through the statement&apos;s own windows.
The window remembers the database it last opened; --db (or TAVRO_DB) opens
another one, and the db of the configuration serves until one was opened.
The same as tavro without words, where there is a display.
</source>
        <translation>tavro window [--db BD]
Abre la ventana del auxiliar: busque un empleado por código o nombre, vea sus
libranzas e imprima el estado de cuenta elegido con las ventanas del estado de cuenta.
La ventana recuerda la última base de datos que abrió; --db (o TAVRO_DB) abre
otra, y la db de la configuración sirve mientras no haya abierto ninguna.
Lo mismo que tavro sin palabras, donde hay pantalla.
</translation>
    </message>
    <message>
        <source>the e-mail delivery of tavro cannot be loaded (%1); install tavro again</source>
        <translation>no se puede cargar el envío por correo de tavro (%1); instale tavro de nuevo</translation>
    </message>
</context>
<context>
    <name>WindowSystem</name>
    <message>
        <source>the window system cannot start: %1</source>
        <translation>el sistema de ventanas no puede iniciar: %1</translation>
    </message>
    <message>
        <source>there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)</source>
        <translation>no hay pantalla (no están definidas ni DISPLAY ni WAYLAND_DISPLAY)</translation>
    </message>
    <message>
        <source>there is no display for the window system %1 (DISPLAY and WAYLAND_DISPLAY are not set)</source>
        <translation>no hay pantalla para el sistema de ventanas %1 (DISPLAY y WAYLAND_DISPLAY no están definidas)</translation>
    </message>
</context>
</TS>
