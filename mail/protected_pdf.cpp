/*
 * Encrypts a PDF held in memory with qpdf and returns the result in memory, without writing either
 * form to a file. An empty password is refused before anything is parsed, and an exception from
 * qpdf becomes false with its text in error.
 */
#include "mail/protected_pdf.h"

#include "mail/texts.h"

// No PointerHolder: the code uses std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QByteArray>
#include <QRandomGenerator>

#include <exception>

namespace tavro::mail {

bool protectPdf(const std::string& plain, const std::string& password, std::string& encrypted,
    std::string& error)
{
    if (password.empty()) {
        error = Tavro::tr("the PDF's password is empty; a statement is never mailed unprotected")
                    .toStdString();
        return false;
    }
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("statement", plain.data(), plain.size());
        // 32 random bytes become 64 hexadecimal digits; raw bytes could contain a zero, where
        // c_str() below would end the password early.
        QByteArray owner(32, '\0');
        QRandomGenerator::system()->generate(owner.begin(), owner.end());
        const std::string ownerPassword = owner.toHex().toStdString();
        QPDFWriter writer(pdf);
        // The memory output is chosen before write(), and the buffer can be fetched only after it.
        writer.setOutputMemory();
        writer.setR6EncryptionParameters(password.c_str(), ownerPassword.c_str(),
            /*allow_accessibility=*/true, /*allow_extract=*/true, /*allow_assemble=*/false,
            /*allow_annotate_and_form=*/false, /*allow_form_filling=*/false,
            /*allow_modify_other=*/false, qpdf_r3p_full, /*encrypt_metadata_aes=*/true);
        writer.setMinimumPDFVersion("2.0");
        writer.write();
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        // Copied by size, as the encrypted PDF may hold zero bytes; out owns the buffer until the
        // end of the block.
        encrypted.assign(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
        return true;
    } catch (const std::exception& e) {
        error = Tavro::tr("the statement's PDF could not be encrypted: %1")
                    .arg(QString::fromLocal8Bit(e.what()))
                    .toStdString();
        return false;
    }
}

} // namespace tavro::mail
