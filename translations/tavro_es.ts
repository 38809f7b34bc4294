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
        <source>The statement of the chosen loan (Return on the loan does the same)</source>
        <translation>El estado de cuenta del préstamo elegido (Intro sobre el préstamo hace lo mismo)</translation>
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
<context>
    <name>tavro</name>
    <message>
        <source>cannot show windows: %1. Run tavro in a desktop session, or use --ui batch to answer from the command line</source>
        <translation>no se pueden mostrar ventanas: %1. Ejecute tavro en una sesión de escritorio, o use --ui batch para responder desde la línea de comandos</translation>
    </message>
    <message>
        <source>cannot show windows: %1. Run tavro window in a desktop session; the other commands need no windows (tavro --help)</source>
        <translation>no se pueden mostrar ventanas: %1. Ejecute tavro window en una sesión de escritorio; los demás comandos no necesitan ventanas (tavro --help)</translation>
    </message>
</context>
</TS>
