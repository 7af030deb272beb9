#include "engine/UserPresetFileIO.h"

#include "engine/SafeXmlParser.h"

#include <algorithm>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <stdio.h>
 #include <sys/stat.h>
 #include <unistd.h>

 #include <cerrno>
#endif

const juce::String UserPresetFileIO::extension { ".soniverapreset" };

namespace
{
constexpr size_t firstReadBytes = 4096;

juce::String describeTooLarge (juce::int64 bytes)
{
    return "the file holds " + juce::String (bytes) + " bytes, more than " + juce::String (maxXmlDocumentBytes);
}

// A preset file opened for reading, a part at a time. It is opened without waiting and checked once
// open, so nothing put in its place meanwhile can block the caller; `refusal` says why it is not
// read: anything but a regular file of at most maxXmlDocumentBytes.
class PresetFileReader
{
public:
    explicit PresetFileReader (const juce::File& file)
    {
       #if JUCE_WINDOWS
        if (! file.existsAsFile())
        {
            refusal = "there is no such file";
            absent = true;
        }
        else if (file.getSize() > maxXmlDocumentBytes)
        {
            refusal = describeTooLarge (file.getSize());
        }
        else if (! file.loadFileAsData (data))
        {
            refusal = "the file cannot be read";
            unreadable = true;
        }

        whole = refusal.isEmpty();
        version = UserPresetFileIO::versionOf (file);
       #else
        descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        if (descriptor < 0)
        {
            absent = errno == ENOENT;
            unreadable = ! absent;
            refusal = absent ? "there is no such file" : "the file cannot be opened";
            return;
        }

        struct stat info {};

        if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
            refusal = "it is not a regular file";
        else if (info.st_size > maxXmlDocumentBytes)
            refusal = describeTooLarge (info.st_size);

        version = { (juce::int64) info.st_size, (juce::int64) info.st_mtim.tv_sec, (juce::int64) info.st_mtim.tv_nsec,
                    (juce::int64) info.st_ctim.tv_sec, (juce::int64) info.st_ctim.tv_nsec, (juce::int64) info.st_ino,
                    (juce::int64) info.st_dev };
       #endif
    }

    ~PresetFileReader()
    {
       #if ! JUCE_WINDOWS
        if (descriptor >= 0)
            ::close (descriptor);
       #endif
    }

    // Reads on until `bytes` are read or the file ends; false once refused.
    bool readUpTo (size_t bytes)
    {
       #if ! JUCE_WINDOWS
        // One byte more than allowed, to notice a file that grew since it was opened.
        bytes = std::min (bytes, (size_t) maxXmlDocumentBytes + 1);

        while (refusal.isEmpty() && ! whole && length < bytes)
        {
            if (data.getSize() < bytes)
                data.setSize (bytes);

            const auto count = ::read (descriptor, static_cast<char*> (data.getData()) + length, bytes - length);

            if (count < 0 && errno == EINTR)
                continue;

            if (count < 0)
            {
                refusal = "the file cannot be read";
                unreadable = true;
            }
            else if (count == 0)
                whole = true;
            else
                length += (size_t) count;

            if (length > (size_t) maxXmlDocumentBytes)
                refusal = describeTooLarge ((juce::int64) length);
        }
       #else
        juce::ignoreUnused (bytes);
        length = data.getSize();
       #endif

        return refusal.isEmpty();
    }

    bool readAll() { return readUpTo ((size_t) maxXmlDocumentBytes + 1); }

    // The text read so far, decoded as juce::File::loadFileAsString decodes a whole file.
    juce::String getText() const { return juce::String::createStringFromData (data.getData(), (int) length); }

    bool isAscii() const
    {
        const auto* bytes = static_cast<const juce::uint8*> (data.getData());
        return std::all_of (bytes, bytes + length, [] (juce::uint8 b) { return b < 0x80; });
    }

    juce::MemoryBlock data;
    size_t length = 0;
    bool whole = false, absent = false, unreadable = false;
    juce::String refusal;
    UserPresetFileIO::Version version {};

   #if ! JUCE_WINDOWS
    int descriptor = -1;
   #endif
};

// The preset a document holds, or an invalid tree and the reason.
juce::ValueTree presetFromDocument (const juce::String& text, const juce::File& file, juce::String& refusal)
{
    const auto xml = parseXmlSafely (text, refusal);

    if (xml == nullptr)
        return {};

    auto preset = juce::ValueTree::fromXml (*xml);

    if (! preset.hasType ("SoniveraPreset"))
    {
        refusal = "its root element is not SoniveraPreset";
        return {};
    }

    // A state keeps room for a name of this size beside its parameters.
    if (getWrittenAttributeValueBytes (UserPresetFileIO::getPresetNameOf (preset, file)) > UserPresetFileIO::maxPresetNameBytes)
    {
        refusal = "its preset name takes more than " + juce::String (UserPresetFileIO::maxPresetNameBytes) + " bytes";
        return {};
    }

    return preset;
}

// The file a save writes first, beside the target so that the final rename replaces it whole:
// hidden, and without the preset extension, so that the list never shows it, even when a crash
// leaves it behind. It adds 14 bytes to the target's name.
juce::File temporaryFileFor (const juce::File& target)
{
    return target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName() + "."
                                                                    + juce::String::toHexString (juce::Random().nextInt()),
                                                                ".tmp", false);
}
} // namespace

UserPresetFileIO::Version UserPresetFileIO::versionOf (const juce::File& file)
{
   #if JUCE_WINDOWS
    return { file.getSize(), file.getLastModificationTime().toMilliseconds(), 0, 0, 0, 0, 0 };
   #else
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return { (juce::int64) info.st_size, (juce::int64) info.st_mtim.tv_sec, (juce::int64) info.st_mtim.tv_nsec,
             (juce::int64) info.st_ctim.tv_sec, (juce::int64) info.st_ctim.tv_nsec, (juce::int64) info.st_ino,
             (juce::int64) info.st_dev };
   #endif
}

bool UserPresetFileIO::isRegularFile (const juce::File& file)
{
   #if JUCE_WINDOWS
    return file.existsAsFile();
   #else
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #endif
}

juce::String UserPresetFileIO::getPresetNameOf (const juce::ValueTree& preset, const juce::File& file)
{
    return preset.hasProperty ("presetName") ? preset.getProperty ("presetName").toString()
                                             : file.getFileNameWithoutExtension();
}

UserPresetFileIO::ReadResult UserPresetFileIO::read (const juce::File& file)
{
    ReadResult result;
    PresetFileReader reader (file);
    result.version = reader.version;

    if (reader.readAll())
        result.preset = presetFromDocument (reader.getText(), file, result.refusal);
    else
        result.refusal = reader.refusal;

    result.absent = reader.absent;
    return result;
}

UserPresetFileIO::NameRead UserPresetFileIO::readPresetName (const juce::File& file)
{
    NameRead result;
    PresetFileReader reader (file);
    result.version = reader.version;
    juce::ValueTree preset;

    for (auto bytes = firstReadBytes;; bytes *= 2)
    {
        if (! reader.readUpTo (bytes) || (! reader.whole && ! reader.isAscii() && ! reader.readAll()))
        {
            result.refusal = reader.refusal;
            result.absent = reader.absent;
            result.unreadable = reader.unreadable;
            return result;
        }

        const auto text = reader.getText();
        const auto span = findRootAttributeSpan (text, "presetName");

        if (span.reach == RootAttributeSpan::Reach::attribute || span.reach == RootAttributeSpan::Reach::endOfAttributes)
        {
            preset = presetFromDocument (span.document, file, result.refusal);
            break;
        }

        if (span.reach == RootAttributeSpan::Reach::textEnded && ! reader.whole)
            continue;

        // A document that ends inside its root's start tag: what JUCE makes of the whole.
        if (span.reach == RootAttributeSpan::Reach::textEnded)
            preset = presetFromDocument (text, file, result.refusal);
        else
            result.refusal = span.refusal;

        break;
    }

    if (preset.isValid())
        result.presetName = getPresetNameOf (preset, file);

    return result;
}

//==============================================================================
UserPresetFileIO::PendingWrite::PendingWrite (const juce::File& target)
    : temporary (std::make_unique<juce::TemporaryFile> (target, temporaryFileFor (target)))
{
}

UserPresetFileIO::PendingWrite::~PendingWrite() = default;

UserPresetFileIO::PendingWrite::Move UserPresetFileIO::PendingWrite::moveIntoPlace (bool mayReplace)
{
   #if JUCE_WINDOWS
    if (mayReplace)
        return temporary->overwriteTargetFileWithTemporary() ? Move::done : Move::failed;

    if (temporary->getTargetFile().exists())
        return Move::targetExists;

    return temporary->overwriteTargetFileWithTemporary() ? Move::done : Move::failed;
   #else
    const auto from = temporary->getFile().getFullPathName(), to = temporary->getTargetFile().getFullPathName();

    // One rename, which replaces the target whole; JUCE's own retries for a while, sleeping.
    if (mayReplace)
        return ::rename (from.toRawUTF8(), to.toRawUTF8()) == 0 ? Move::done : Move::failed;

   #if JUCE_LINUX
    if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return Move::done;

    if (errno != EINVAL && errno != ENOSYS) // file systems without it take the link below
        return errno == EEXIST ? Move::targetExists : Move::failed;
   #endif

    if (::link (from.toRawUTF8(), to.toRawUTF8()) == 0)
    {
        ::unlink (from.toRawUTF8());
        return Move::done;
    }

    if (errno == EEXIST)
        return Move::targetExists;

    // File systems without hard links: the check and the move are two steps there.
    if (temporary->getTargetFile().exists() || temporary->getTargetFile().isSymbolicLink())
        return Move::targetExists;

    return temporary->overwriteTargetFileWithTemporary() ? Move::done : Move::failed;
   #endif
}

// Only a temporary file that received every byte is ever moved into place, so a failed write (disk
// full, file size limit) keeps an earlier file whole. JUCE's own XmlElement::writeTo does not
// notice a short write.
std::unique_ptr<UserPresetFileIO::PendingWrite> UserPresetFileIO::prepareWrite (const juce::File& target, const juce::String& text)
{
    std::unique_ptr<PendingWrite> pending (new PendingWrite (target));
    const auto& file = pending->temporary->getFile();
    const auto bytes = text.getNumBytesAsUTF8();

    {
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! out.write (text.toRawUTF8(), bytes))
            return nullptr;

        out.flush();

        if (out.getStatus().failed())
            return nullptr;
    }

    if (file.getSize() != (juce::int64) bytes)
        return nullptr;

    return pending;
}
