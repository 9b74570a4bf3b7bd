#pragma once

#include <QString>

// Every question asked before a deletion, exactly as the user reads it (the
// blanks before some question marks included).
namespace Ferolin::Questions {

inline const QString deleteNote = QStringLiteral("Chcesz usunąć notatkę?");
inline const QString deleteEmployee = QStringLiteral("Chcesz usunąć pracownika ?");
inline const QString deleteClass = QStringLiteral("Chcesz usunąć klasę ?");
inline const QString deletePupil = QStringLiteral("Chcesz usunąć ucznia ?");
inline const QString deleteSubject = QStringLiteral("Chcesz usunąć zajęcia?");
inline const QString deleteBook = QStringLiteral("Chcesz usunąć książkę?");
inline const QString deleteAuthor = QStringLiteral("Chcesz usunąć autora? ");
inline const QString deleteMeeting = QStringLiteral("Chcesz usunąć posiedzenie ?");
inline const QString deleteRenovation = QStringLiteral("Chcesz usunąć remont?");

// The only question that names its record.
inline QString deletePublisher(const QString &publisher)
{
    return QStringLiteral("Chcesz usunąć wydawcę ") + publisher + QLatin1Char('?');
}

} // namespace Ferolin::Questions
