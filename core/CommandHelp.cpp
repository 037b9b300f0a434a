#include "core/CommandHelp.h"

#include <cctype>

namespace tarnwick {

namespace {

const std::string kSettingsFile = "$XDG_CONFIG_HOME/tarnwick/tarnwick.ini";

THelpSection SettingsFiles()
{
    return {"FILES",
            "",
            {{kSettingsFile,
              "The settings: output folder, each profile's settings, preferences. Without XDG_CONFIG_HOME, "
              "~/.config/tarnwick/tarnwick.ini. Made from the initial settings when missing."},
             {TARNWICK_INSTALL_DATA_DIR "/tarnwick.ini", "The initial settings."},
             {TARNWICK_INSTALL_DATA_DIR "/tarnwickformat.ini",
              "The catalogue of output profiles: each profile's container, codecs and choices (read only)."}}};
}

TProgramHelp MakeCliHelp()
{
    TProgramHelp help;
    help.Program = "tarnwick-cli";
    help.Summary = "join, convert and describe video and audio files without windows";
    help.Synopses = {"COMMAND [ARGUMENTS]", "--help", "--version"};
    help.Description =
        "tarnwick-cli runs Tarnwick's engine without windows, for scripts and batch use: it joins inputs into one "
        "output, with the edits, transitions, loudness and output profiles of the program's windows, describes media "
        "files and measures their loudness.\n\n"
        "Errors and warnings go to standard error, each line starting with \"tarnwick-cli:\". The progress of a join "
        "is a line that redraws itself on standard error when that is a terminal; --progress=json writes it to "
        "standard output as JSON lines instead. Ctrl+C (or SIGTERM) stops a join cleanly, leaving a playable file.";

    const THelpOption json{"--json", "", "Write JSON to standard output instead of text (see JSON OUTPUT)."};
    help.Commands = {
        {"info",
         {"info FILE...", "info --json FILE..."},
         "Describe each media file: container, duration, bit rate, streams and tags. A file that cannot be read is "
         "named on standard error (with --json: an object with \"error\"), and the others are still described.",
         {json}},
        {"join",
         {"join -o OUTPUT [--opt NAME=VALUE]... [EDITS] INPUT [--transition KIND[:SECONDS]] [EDITS] INPUT...",
          "join --profile CODE [--out FOLDER] [EDITS] INPUT...", "join --copy -o OUTPUT INPUT..."},
         "Join the inputs, in order, into one output. Each input becomes a chapter of the output where its "
         "container carries chapters. Edits and transitions go before the input they apply to. An argument "
         "beginning with \"-\" that is no option is refused; after \"--\" every argument is an input.",
         {{"-o", "OUTPUT", "The output file; its extension chooses the container.", false, "files"},
          {"--opt", "NAME=VALUE",
           "An engine option line for the output, as in --opt vcodec=libx264 --opt s=640x480 --opt r=25."},
          {"--profile", "CODE",
           "Join into one file of an output profile (see the profiles command), with the profile's settings of the "
           "settings file, as the program's Start does. The file is named after the last input.",
           false, "profiles"},
          {"--out", "FOLDER", "With --profile: write into FOLDER, not the output folder of the settings.", false,
           "folders"},
          {"--copy", "",
           "Join without re-encoding, keeping every packet: every input must have the same codecs and settings; "
           "refused, naming the first mismatch, when they do not. Takes no profile, edits, transitions or "
           "loudness."},
          {"--no-chapters", "", "No chapter per input in the output."},
          {"--stage-times", "", "At the end, print the processor time each stage of the run used."},
          {"--loudness", "TARGET",
           "Measure each input's loudness (EBU R128, the part in use) and raise or lower it to TARGET LUFS, from -40 "
           "to -5 (-16; -23 and -14 are usual), keeping true peaks at or below -1 dBTP."},
          {"--transition", "KIND[:SECONDS]",
           "Between two inputs: the join into the input that follows. none, fade (through black) or dissolve (the "
           "two overlap), 0.5 to 3 seconds (1 when not given), as in fade:1 or dissolve:1.5.",
           false, "none fade:1 dissolve:1"},
          {"--progress", "json",
           "Write the progress to standard output as one JSON object per line, and a last line with \"done\" (see "
           "JSON OUTPUT). Without it the progress is a line on a terminal's standard error.",
           true},
          {"--trim", "START[,LENGTH]",
           "Edit: use the input that follows from START seconds, for LENGTH seconds (to its end without LENGTH)."},
          {"--crop", "L,T,R,B", "Edit: cut that many pixels off each side of the next input's picture."},
          {"--effects", "B,C,S,E",
           "Edit: brightness 0..512, contrast -100..100, saturation 0..512, exposure -255..512 of the next input "
           "(255,0,255,0 changes nothing)."},
          {"--fit", "lbox|full|pan",
           "Edit: keep the next input's shape with black bars (the default), stretch it to the frame, or fill the "
           "frame and cut the overflow.",
           false, "lbox full pan"}}},
        {"loudness",
         {"loudness FILE..."},
         "Measure each file's integrated loudness (EBU R128) and print it in LUFS (-inf for silence or no sound).",
         {}},
        {"profiles",
         {"profiles", "profiles --json"},
         "List the output profiles: code, category, name. The code is what join --profile takes.",
         {json}},
        {"help", {"help [COMMAND]"}, "Show the commands, or one command's forms and options.", {}},
    };
    help.Options = {{"--help", "",
                     "Show the commands and options, and end (also -h). After a command, as in join --help: that "
                     "command's forms and options, as help COMMAND shows them."},
                    {"-h", "", "The same as --help."},
                    {"--version", "", "Show the version, and end."}};

    help.Sections = {
        {"JSON OUTPUT",
         "info --json writes one array with an object per file, in the order given. Numbers the file does not tell "
         "are null; strings are UTF-8 (bytes of a name that are not UTF-8 become U+FFFD). The fields:",
         {{"file", "The file as given."},
          {"error", "Why the file could not be read; the object then has only file and error."},
          {"format", "The container's short name, as in \"mov,mp4,m4a,3gp,3g2,mj2\" or \"matroska,webm\"."},
          {"duration", "Seconds."},
          {"start_time", "Seconds, where the container tells one."},
          {"size", "Bytes."},
          {"bit_rate", "The whole file's bits per second."},
          {"tags", "An object of the container's title, author, album, genre, comment, copyright (strings), year "
                   "and track (numbers): those the file holds."},
          {"streams", "An array with an object per stream, in the file's order, with index, type (video, audio, "
                      "subtitle, data or attachment), codec (the short name, as \"h264\" or \"aac\"), language "
                      "(null when none), duration (seconds) and bit_rate (bits per second)."},
          {"streams: video", "width and height of the upright picture, frame_rate (frames per second), "
                             "aspect_ratio (of the display; null when unknown), rotation (degrees clockwise that "
                             "turn the stored picture upright), mirrored (true or false), hdr (\"PQ\", \"HLG\" "
                             "or null)."},
          {"streams: audio", "sample_rate (Hz), channels."},
          {"profiles --json",
           "One array with an object per profile, in the picker's order: code, name, category (its number), "
           "category_name, container (the catalogue's container word, as \"mp4\" or \"matroska\"), extension, and "
           "the catalogue's defaults (a profile's own settings in the settings file may differ): video_codec and "
           "size (\"640x480\"), frame_rate and video_bit_rate (kbit/s), null for sound-only profiles; "
           "audio_codec, audio_bit_rate (kbit/s), sample_rate (Hz) and channels, null where they do not apply."},
          {"join --progress=json",
           "One object per line on standard output for each report of the run (about two a second): file_index "
           "(from 0; null before the first) and file_count, file (the input being read), seconds_done and "
           "seconds_total of the output, percent, size (bytes written so far) and speed (seconds of output per "
           "second of run); a run that writes its output again (a second pass, a size limit missed) starts its "
           "reports over. Last comes one line "
           "with done (true), exit_status (as below), finished (true when the output is complete), output (the "
           "file the join writes), error (null when none) and problems (an array of texts: what went "
           "wrong without stopping the run). A usage error writes no JSON."}}},
        {"EXIT STATUS",
         "",
         {{"0", "Every file was handled."},
          {"1", "One or more files failed: could not be read, measured or joined. A join that fails leaves "
                 "nothing under the output's name."},
          {"2", "A usage error: an unknown command or option, or a missing or wrong value."},
          {"130", "The join was stopped by Ctrl+C or SIGTERM; the output holds what was converted so far."}}},
        SettingsFiles(),
    };
    help.Examples = {
        {"Join three clips, the first from 2 s to 5 s, the second without its 40-pixel border, the third brighter:",
         "tarnwick-cli join -o out.mp4 --trim 2,3 a.mp4 --crop 40,40,40,40 b.mp4 --effects 384,0,256,0 c.mp4"},
        {"Join with a fade through black and a dissolve between the clips, the sound brought to -16 LUFS:",
         "tarnwick-cli join -o out.mkv --loudness -16 a.mp4 --transition fade:1 b.mp4 --transition dissolve:1.5 "
         "c.mp4"},
        {"Join into profile 2602's file in ~/Videos, the progress as JSON lines:",
         "tarnwick-cli join --profile 2602 --out ~/Videos --progress=json a.mp4 b.mp4"},
        {"Print each file's duration with python:",
         "tarnwick-cli info --json *.mp4 | python3 -c 'import json,sys; [print(f[\"file\"], f.get(\"duration\")) for "
         "f in json.load(sys.stdin)]'"},
    };
    help.SeeAlso = {"tarnwick(1)", "ffmpeg(1)", "ffprobe(1)"};
    return help;
}

TProgramHelp MakeProgramHelp()
{
    TProgramHelp help;
    help.Program = "tarnwick";
    help.Summary = "join video and audio files into one, in a window";
    help.Synopses = {"[FILE...]", "--help", "--version"};
    help.Description =
        "Tarnwick joins video and audio files into one file of an output profile, with trims, crops, effects, "
        "watermarks, transitions and even loudness, and plays them in its preview.\n\n"
        "The files given are added to the list. When Tarnwick is already running, a second start hands its files "
        "to the running window's list and ends.\n\n"
        "For scripts and batch use, tarnwick-cli(1) runs the same engine without windows.";
    help.Options = {{"--help", "", "Show the forms and options, and end."},
                    {"--version", "", "Show the version, and end."}};
    help.Sections = {
        {"EXIT STATUS",
         "",
         {{"0", "The window was closed."}, {"1", "The window could not be opened."}}},
        SettingsFiles(),
    };
    help.Examples = {{"Open the window with two clips in the list:", "tarnwick a.mp4 b.mkv"}};
    help.SeeAlso = {"tarnwick-cli(1)", "ffmpeg(1)"};
    return help;
}

// Words of text, wrapped at width, each line after the first indented.
std::string Wrapped(const std::string& text, size_t indent, size_t firstColumn, size_t width = 79)
{
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return "\n";
    std::string result, line = text.substr(0, start); // the text's own indent stays
    size_t column = firstColumn + start;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        if (!line.empty() && column + 1 + word.size() > width) {
            result += line + "\n" + std::string(indent, ' ');
            line.clear();
            column = indent;
        }
        if (!line.empty() && line.back() != ' ') {
            line += ' ';
            ++column;
        }
        line += word;
        column += word.size();
    }
    return result + line + "\n";
}

std::vector<std::string> Paragraphs(const std::string& text)
{
    std::vector<std::string> paragraphs;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find("\n\n", start);
        if (end == std::string::npos)
            end = text.size();
        paragraphs.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return paragraphs;
}

std::string OptionForm(const THelpOption& option)
{
    return option.Value.empty() ? option.Name : option.Name + (option.Joined ? "=" : " ") + option.Value;
}

// A term with its text below it, indented.
std::string TermText(const std::string& term, const std::string& text, size_t termIndent, size_t textIndent)
{
    std::string result = std::string(termIndent, ' ') + term;
    if (termIndent + term.size() + 2 <= textIndent)
        return result + std::string(textIndent - termIndent - term.size(), ' ') +
               Wrapped(text, textIndent, textIndent);
    return result + "\n" + std::string(textIndent, ' ') + Wrapped(text, textIndent, textIndent);
}

std::string OptionsText(const std::vector<THelpOption>& options, size_t indent)
{
    std::string result;
    for (const THelpOption& option : options)
        result += TermText(OptionForm(option), option.Text, indent, indent + 20);
    return result;
}

const THelpSection* FindSection(const TProgramHelp& help, const std::string& title)
{
    for (const THelpSection& section : help.Sections)
        if (section.Title == title)
            return &section;
    return nullptr;
}

// Text for roff: backslashes kept, a minus at a word's start a real minus, no line taken for a request.
std::string Roff(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
            result += "\\e";
        else if (c == '-' && (i == 0 || std::string(" ([|\"=,").find(text[i - 1]) != std::string::npos ||
                              (i + 1 < text.size() && text[i + 1] == '-') || text[i - 1] == '-'))
            result += "\\-";
        else if ((c == '.' || c == '\'') && i == 0)
            result += std::string("\\&") + c;
        else
            result += c;
    }
    return result;
}

// A command form: options and commands bold, placeholders italic, brackets and marks plain.
std::string RoffForm(const std::string& form)
{
    std::string result;
    for (size_t i = 0; i < form.size();) {
        const auto inWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
        if (!inWord(form[i]) || (form[i] == '-' && i > 0 && inWord(form[i - 1]))) {
            result += Roff(std::string(1, form[i]));
            ++i;
            continue;
        }
        size_t end = i;
        while (end < form.size() && inWord(form[end]))
            ++end;
        const std::string word = form.substr(i, end - i);
        bool placeholder = word[0] != '-';
        bool upper = false;
        for (const char c : word) {
            placeholder = placeholder && !std::islower(static_cast<unsigned char>(c));
            upper = upper || std::isupper(static_cast<unsigned char>(c));
        }
        result += (placeholder && upper ? "\\fI" : "\\fB") + Roff(word) + "\\fR";
        i = end;
    }
    return result;
}

// Forms one below the other, a long one wrapped with its later lines indented.
std::string RoffSynopses(const std::string& program, const std::vector<std::string>& synopses)
{
    std::string result = ".PP\n.in +4n\n";
    for (const std::string& synopsis : synopses)
        result += ".ti -4n\n" + RoffForm(program + " " + synopsis) + "\n.br\n";
    return result + ".in\n";
}

std::string RoffParagraphs(const std::string& text)
{
    std::string result;
    bool first = true;
    for (const std::string& paragraph : Paragraphs(text)) {
        if (!first)
            result += ".PP\n";
        result += Roff(paragraph) + "\n";
        first = false;
    }
    return result;
}

std::string RoffOptions(const std::vector<THelpOption>& options)
{
    std::string result;
    for (const THelpOption& option : options)
        result += ".TP\n" + RoffForm(OptionForm(option)) + "\n" + Roff(option.Text) + "\n";
    return result;
}

std::string UpperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

const TProgramHelp& CliHelp()
{
    static const TProgramHelp help = MakeCliHelp();
    return help;
}

const TProgramHelp& ProgramHelp()
{
    static const TProgramHelp help = MakeProgramHelp();
    return help;
}

const THelpCommand* FindHelpCommand(const TProgramHelp& help, const std::string& name)
{
    for (const THelpCommand& command : help.Commands)
        if (command.Name == name)
            return &command;
    return nullptr;
}

const THelpOption* FindHelpOption(const std::vector<THelpOption>& options, const std::string& argument)
{
    for (const THelpOption& option : options)
        if (option.Joined ? argument.rfind(option.Name + "=", 0) == 0 : argument == option.Name)
            return &option;
    return nullptr;
}

std::string JoinedValue(const std::string& argument)
{
    const size_t equals = argument.find('=');
    return equals == std::string::npos ? std::string() : argument.substr(equals + 1);
}

std::string VersionLine(const TProgramHelp& help) { return help.Program + " " + TARNWICK_VERSION_TEXT + "\n"; }

std::string UsageText(const TProgramHelp& help)
{
    std::string text;
    for (size_t i = 0; i < help.Synopses.size(); ++i)
        text += (i == 0 ? "Usage: " : "       ") + help.Program + " " + help.Synopses[i] + "\n";
    // A program of commands tells the rest in its manual; one without tells it all here.
    const std::vector<std::string> paragraphs = Paragraphs(help.Description);
    for (size_t i = 0; i < (help.Commands.empty() ? paragraphs.size() : 1); ++i)
        text += "\n" + Wrapped(paragraphs[i], 0, 0);
    if (!help.Commands.empty()) {
        text += "\nCommands:\n";
        for (const THelpCommand& command : help.Commands) {
            for (const std::string& synopsis : command.Synopses)
                text += Wrapped("  " + synopsis, 6, 0);
            text += "      " + Wrapped(Paragraphs(command.Text).front(), 6, 6);
        }
    }
    text += "\nOptions:\n" + OptionsText(help.Options, 2);
    if (const THelpSection* status = FindSection(help, "EXIT STATUS")) {
        text += "\nExit status:\n";
        for (const THelpEntry& entry : status->Entries)
            text += TermText(entry.Term, entry.Text, 2, 7);
    }
    if (!help.Commands.empty())
        text += "\nEach command's options: " + help.Program + " help COMMAND. The manual: man " + help.Program + "\n";
    return text;
}

std::string CommandUsageText(const TProgramHelp& help, const THelpCommand& command)
{
    std::string text;
    for (size_t i = 0; i < command.Synopses.size(); ++i)
        text += Wrapped((i == 0 ? "Usage: " : "       ") + help.Program + " " + command.Synopses[i], 9, 0);
    for (const std::string& paragraph : Paragraphs(command.Text))
        text += "\n" + Wrapped(paragraph, 0, 0);
    if (!command.Options.empty())
        text += "\nOptions:\n" + OptionsText(command.Options, 2);
    return text;
}

std::string ManualPage(const TProgramHelp& help)
{
    std::string page = ".\\\" Written by " + help.Program + "'s build from the same table as its --help.\n";
    page += ".TH \"" + Roff(UpperCase(help.Program)) + "\" 1 \"\" \"Tarnwick " TARNWICK_VERSION_TEXT
            "\" \"User Commands\"\n";
    page += ".SH NAME\n" + Roff(help.Program) + " \\- " + Roff(help.Summary) + "\n";
    page += ".SH SYNOPSIS\n";
    std::vector<std::string> synopses = help.Synopses;
    for (const THelpCommand& command : help.Commands)
        synopses.insert(synopses.end(), command.Synopses.begin(), command.Synopses.end());
    page += RoffSynopses(help.Program, synopses);
    page += ".SH DESCRIPTION\n" + RoffParagraphs(help.Description);
    if (!help.Commands.empty()) {
        page += ".SH COMMANDS\n";
        for (const THelpCommand& command : help.Commands) {
            page += ".SS " + Roff(command.Name) + "\n" + RoffSynopses(help.Program, command.Synopses);
            page += ".PP\n" + RoffParagraphs(command.Text) + RoffOptions(command.Options);
        }
    }
    page += ".SH OPTIONS\n" + RoffOptions(help.Options);
    for (const THelpSection& section : help.Sections) {
        page += ".SH \"" + Roff(section.Title) + "\"\n";
        if (!section.Intro.empty())
            page += Roff(section.Intro) + "\n";
        for (const THelpEntry& entry : section.Entries)
            page += ".TP\n.B " + Roff(entry.Term) + "\n" + Roff(entry.Text) + "\n";
    }
    page += ".SH EXAMPLES\n";
    for (const THelpEntry& example : help.Examples)
        page += ".PP\n" + Roff(example.Term) + "\n.PP\n.RS\n.nf\n" + Roff(example.Text) + "\n.fi\n.RE\n";
    page += ".SH \"SEE ALSO\"\n";
    for (size_t i = 0; i < help.SeeAlso.size(); ++i) {
        const std::string& page1 = help.SeeAlso[i];
        const size_t bracket = page1.find('(');
        page += ".BR " + Roff(page1.substr(0, bracket)) + " " + page1.substr(bracket) +
                (i + 1 < help.SeeAlso.size() ? " ," : "") + "\n";
    }
    return page;
}

} // namespace tarnwick
