// What image decoders say while a picture is read: collected for the reading thread and kept
// off the terminal, and told apart into damage and mere warnings.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace sigil {

// While this lives, everything Qt's message handler and libtiff's handlers receive on this
// thread is collected here instead of printed. Reads run on several threads at once, so each
// thread collects its own; one made inside another's lifetime collects until it ends, and then
// the outer one again.
class DecoderMessages {
public:
    DecoderMessages();
    ~DecoderMessages();
    DecoderMessages(const DecoderMessages&) = delete;
    DecoderMessages& operator=(const DecoderMessages&) = delete;

    // The first message that means the picture's data is damaged or cut short. Good files make
    // decoders warn too (a text chunk's bad CRC, an unknown TIFF tag), so only messages from a
    // fixed list of damage, and libtiff's errors, count.
    std::optional<QString> Damage() const;
    const QStringList& messages() const { return messages_; }

    // Called by the handlers.
    void Add(const QString& message, bool damage);

private:
    DecoderMessages* outer_;
    QStringList messages_;
    std::optional<QString> damage_;
};

// libtiff prints its warnings and errors to standard error itself, past Qt's handler; this
// gives them to the collector too. Called before a TIFF is read: it loads libtiff, which the
// TIFF plugin would load anyway, only then.
void CollectTiffMessages();

}  // namespace sigil
