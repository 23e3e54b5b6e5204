/*
 * Fetches newer program, airport and reference data packages from the download server and unpacks
 * them. The program and airport updates first compare the server's version with the present one,
 * while the two reference data downloads always fetch. Each zip goes to a local file, is unpacked,
 * and is then removed. Results are put in place so that a failed step does not leave a partial
 * file or folder that passes for a complete one. A new program version is not installed here: it
 * is reported by an exception that tells the user what to run.
 */
#include "refdata/updater.h"

#include <algorithm>
#include <system_error>

#include "core/exceptions.h"
#include "core/files.h"
#include "core/folders.h"
#include "core/format.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/textFile.h"
#include "refdata/download.h"
#include "refdata/zipArchive.h"

namespace {

// Part of both the name asked for on the server and the local zip name, so a change here must be
// matched by the released packages.
constexpr std::string_view lc_productName = "Corvane";

bool lf_endsWithNoCase(std::string_view text, std::string_view suffix)
{
    // Keeps the subtraction below from pointing before the start of the text. "SETUP.EXE" with
    // ".exe" compares only its last four characters and matches. The casts to unsigned char are
    // needed because std::tolower is undefined for negative values other than EOF.
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// Writes the installer entry into install_new_version.exe through a temporary file, so a
// failed extraction never leaves half an installer for the user to run.
bool lf_extractInstallerEntry(ZipArchive& package, const ZipEntry& entry)
{
    FileRewrite rewrite(g_installNewVersionPath);
    if (!rewrite.isOpen()) {
        gf_logWarning(qel::format("could not write {}", g_installNewVersionPath.string()));
        return false;
    }
    // Copies the entry chunk by chunk, so a large installer need not be held in memory. The
    // callback returns the stream's state, which turns false once a write has failed.
    const int result = package.readChunks(entry, [&rewrite](const char* data, size_t bytes) {
        rewrite.stream().write(data, static_cast<std::streamsize>(bytes));
        return static_cast<bool>(rewrite.stream());
    });
    if (result != 0) {
        gf_logWarning(qel::format("extracting error code : {}", result));
        rewrite.discard();
        return false;
    }
    // Writing the chunks is not enough: the new installer counts as present only after the commit
    // succeeds.
    if (!rewrite.commit()) {
        gf_logWarning(qel::format("could not write {}", g_installNewVersionPath.string()));
        return false;
    }
    gf_log(qel::format("{} extracted to {}", package.path().string(), g_installNewVersionPath.string()));
    return true;
}

// The package must hold exactly one program: with none or several there is no telling which
// one the user would be asked to run.
bool lf_extractInstaller(ZipArchive& package)
{
    // An installer left by an earlier download is never offered as this version's.
    gf_removeIfExists(g_installNewVersionPath);
    // These point at the package's own entries, so the package must stay open and unchanged until
    // the extraction below is done.
    std::vector<const ZipEntry*> programs;
    for (const ZipEntry& entry : package.entries())
        if (!entry.isFolder() && lf_endsWithNoCase(entry.name, ".exe")) programs.push_back(&entry);
    if (programs.size() != 1) {
        gf_logWarning(qel::format("{} holds {} .exe entries, expected one", package.path().string(), programs.size()));
        return false;
    }
    return lf_extractInstallerEntry(package, *programs.front());
}

bool lf_downloadProgramInstaller(CurlHandle& curl, const Version& remote)
{
    // A relative path, so the zip lands in the current folder. The same name ends the download
    // address.
    const std::filesystem::path name = qel::format("setup_{}_v{}.zip", lc_productName, remote.text());
    if (!gf_downloadFile(curl, g_downloadBase + "release/" + name.string(), name, true)) {
        gf_setStatus(qel::format("Downloading program installer file version {} failed", remote.text()), true);
        return false;
    }
    gf_log(qel::format("downloaded {}", name.string()));
    bool extracted = false;
    ZipArchive package(name);
    if (package.open()) {
        extracted = lf_extractInstaller(package);
        package.close();
    } else {
        gf_logWarning(qel::format("could not open {}", name.string()));
    }
    // Reached whether or not the zip could be opened or held an installer. It comes after the
    // close because Windows normally refuses to delete a file that is still in use.
    gf_removeIfExists(name);
    return extracted;
}

// Extracts every airport file of the package into folder as <stem>.txt. Entries whose names are
// not plain airport names are skipped with a warning; false (folder incomplete) when an entry
// cannot be read or written.
bool lf_extractAirportFiles(ZipArchive& package, const std::filesystem::path& folder, int& count)
{
    for (const ZipEntry& entry : package.entries()) {
        if (entry.isFolder()) continue;
        const std::optional<std::string> stem = gf_plainEntryStem(entry.name);
        if (!stem) {
            gf_logWarning(qel::format("entry \"{}\" of {} is no airport file name, skipped", entry.name,
                                      package.path().string()));
            continue;
        }
        const std::optional<std::string> text = package.readText(entry);
        // An entry that cannot be read is not written at all, since the test stops at the missing
        // text. Returning at once is enough, because the caller deletes the whole folder on false.
        if (!text || !gf_writeTextFile(*text, folder / (*stem + ".txt"), false)) {
            gf_logWarning(qel::format("entry \"{}\" of {} could not be extracted", entry.name, package.path().string()));
            return false;
        }
        // Counts written files only; skipped entries and folders are left out. The caller sets the
        // start value.
        ++count;
    }
    return true;
}

// Puts the complete new folder in the place of the old one.
void lf_swapInFolder(const std::filesystem::path& fresh, const std::filesystem::path& target)
{
    // concat adds to the last name instead of adding a level, so "x" becomes "x.old" beside it,
    // and the renames stay within one parent folder.
    const std::filesystem::path old = std::filesystem::path(target).concat(".old");
    // A leftover from an interrupted swap would make the rename below fail, as a directory cannot
    // be renamed onto one that has content.
    std::filesystem::remove_all(old);
    if (std::filesystem::exists(target)) std::filesystem::rename(target, old);
    std::error_code error;
    // The error code form is used so that a failure can be answered by moving the old folder back
    // before the exception is raised. At a first install there is no old folder to move back.
    std::filesystem::rename(fresh, target, error);
    if (error) {
        if (std::filesystem::exists(old)) std::filesystem::rename(old, target);
        throw std::filesystem::filesystem_error("rename", fresh, target, error);
    }
    std::filesystem::remove_all(old);
}

bool lf_downloadDataPackage(const std::string& url, const std::filesystem::path& localPackage,
                            const std::filesystem::path& target, std::string_view downloadWarning,
                            std::string_view unzipWarning)
{
    // Whatever happens next, the target never holds the text of an earlier download.
    gf_removeQuietly(target);
    CurlHandle curl;
    if (!gf_downloadFile(curl, url, localPackage, true)) {
        gf_logWarning(downloadWarning);
        return false;
    }
    bool written = false;
    ZipArchive package(localPackage);
    if (package.open()) {
        const auto& entries = package.entries();
        // The first .xml entry in archive order is taken, wherever it lies in the archive, and
        // further ones are ignored.
        const auto first = std::find_if(entries.begin(), entries.end(), [](const ZipEntry& entry) {
            return !entry.isFolder() && lf_endsWithNoCase(entry.name, ".xml");
        });
        if (first == entries.end()) {
            gf_logWarning(qel::format("{} holds no .xml entry", localPackage.string()));
        } else if (const std::optional<std::string> text = package.readText(*first)) {
            written = gf_writeTextFile(*text, target, false);
            if (!written) gf_logWarning(qel::format("could not write {}", target.string()));
        }
        package.close();
    } else {
        gf_logWarning(unzipWarning);
    }
    // A failed write may have left part of the text behind; without this the caller could find a
    // target that looks usable.
    if (!written) gf_removeQuietly(target);
    gf_removeQuietly(localPackage);
    return written;
}

}  // namespace

void gf_checkNewProgramVersion()
{
    CurlHandle curl;
    const Version remote = gf_fetchVersion(curl, g_downloadBase + "release/version.json");
    // A default Version stands for "no version could be fetched", so it is handled before the
    // comparison.
    if (remote == Version{}) {
        gf_logWarning("Program Version file not found?");
        return;
    }
    // An equal or older server version ends the check silently.
    if (!(remote > g_programVersion)) return;
    // Success leaves by exception, so a normal return means either that no newer version was found
    // or that fetching it failed. Callers must let the exception through for the user to see the
    // message.
    if (lf_downloadProgramInstaller(curl, remote)) {
        // The path of the file actually written; the stored program folder may still be empty
        // at the very first start.
        throw qel::UserErrorException(
            99, qel::format("New version {} available. Exit here, and run as administrator:   \"{}\"", remote.text(),
                            std::filesystem::absolute(g_installNewVersionPath).string()));
    }
    gf_setStatus("download/extract of the new version failed? Try manually via quorral website", true);
}

// Only existence is tested, so an empty folder counts as present.
bool gf_mySimaddon2024Missing() { return !std::filesystem::exists(g_simaddon2024Folder); }

bool gf_updateMySimaddon()
{
    CurlHandle curl;
    const Version remote = gf_fetchVersion(curl, g_downloadBase + "mysimaddon24" + "/version.json");
    if (remote == Version{}) {
        gf_logWarning("No mysimaddon version info found at the CORV server?");
        return false;
    }
    const Version installed = gf_parseVersion(MYSIMADDON24_VERSION.get());
    const bool folderExists = std::filesystem::exists(g_simaddon2024Folder);
    // A missing folder forces a download even at the same version: with equal versions the
    // function stops here if the folder exists and goes on if it does not. False therefore means
    // "nothing to do" as well as "failed"; only a finished update gives true.
    if (!(remote > installed) && folderExists) return false;

    const std::filesystem::path packagePath = "my_simaddon2024.zip";
    if (!gf_downloadFile(curl, g_downloadBase + "mysimaddon24/" + "my_simaddon2024.zip", packagePath, true))
        return false;
    ZipArchive package(packagePath);
    if (!package.open()) {
        gf_logWarning(qel::format("could not open {}", packagePath.string()));
        gf_removeQuietly(packagePath);
        return false;
    }
    // Extracted beside the installed folder and swapped in only when complete: a failure keeps
    // the old airport files and the old version.
    const std::filesystem::path fresh = std::filesystem::path(g_simaddon2024Folder).concat(".new");
    // Files left by an update that broke off would otherwise be swapped in together with the new
    // ones.
    std::filesystem::remove_all(fresh);
    std::filesystem::create_directories(fresh);
    int count = 0;
    const bool complete = lf_extractAirportFiles(package, fresh, count);
    package.close();
    gf_removeQuietly(packagePath);
    if (!complete) {
        std::filesystem::remove_all(fresh);
        gf_setStatus(qel::format("{} could not be extracted, airport package kept at version {}", packagePath.string(),
                                 installed.text()),
                     true);
        return false;
    }
    // Throws when the swap fails, and then the version below is not stored.
    lf_swapInFolder(fresh, g_simaddon2024Folder);
    gf_setStatus(qel::format("{} extracted {} files", packagePath.string(), count), true);
    // Stored last, after the files are in place, so an update that failed earlier still looks
    // outstanding and is tried again at the next call.
    MYSIMADDON24_VERSION.set(remote.text());
    gf_setStatus(qel::format("MySimadon2024 has been updated to version {}", remote.text()), true);
    return true;
}

// The zip is a temporary file in the current folder; what remains on success is the text of its
// .xml entry in target. On false, an earlier target has been removed too, so callers cannot fall
// back on it.
bool gf_downloadDbase(const std::filesystem::path& target)
{
    return lf_downloadDataPackage(g_downloadBase + "dbase/" + "dbase.zip", "dbase.zip", target,
                                  "downloading dbase failed?", "unzipping dbase failed?");
}

bool gf_downloadAigRegcodes(const std::filesystem::path& target)
{
    return lf_downloadDataPackage(g_downloadBase + "aig/" + "AIG-regcodes.zip", "AIG-regcodes.zip", target,
                                  "downloading AIG-regcodes failed?", "unzipping AIG-regcodes failed?");
}
