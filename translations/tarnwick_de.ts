<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>Colours</name>
    <message>
        <source>Black</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>Maroon</source>
        <translation>Kastanienbraun</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Olive</source>
        <translation>Oliv</translation>
    </message>
    <message>
        <source>Navy</source>
        <translation>Marineblau</translation>
    </message>
    <message>
        <source>Purple</source>
        <translation>Violett</translation>
    </message>
    <message>
        <source>Teal</source>
        <translation>Blaugrün</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>Grau</translation>
    </message>
    <message>
        <source>Silver</source>
        <translation>Silber</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Lime</source>
        <translation>Hellgrün</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Gelb</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>Fuchsia</source>
        <translation>Fuchsia</translation>
    </message>
    <message>
        <source>Aqua</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Weiß</translation>
    </message>
    <message>
        <source>Money Green</source>
        <translation>Geldgrün</translation>
    </message>
    <message>
        <source>Sky Blue</source>
        <translation>Himmelblau</translation>
    </message>
    <message>
        <source>Cream</source>
        <translation>Creme</translation>
    </message>
    <message>
        <source>Medium Gray</source>
        <translation>Mittelgrau</translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation>Desktop</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>Window Text</source>
        <translation>Fenstertext</translation>
    </message>
    <message>
        <source>Highlight</source>
        <translation>Hervorhebung</translation>
    </message>
    <message>
        <source>Highlight Text</source>
        <translation>Hervorgehobener Text</translation>
    </message>
    <message>
        <source>Button Face</source>
        <translation>Schaltfläche</translation>
    </message>
    <message>
        <source>Gray Text</source>
        <translation>Grauer Text</translation>
    </message>
    <message>
        <source>Button Text</source>
        <translation>Schaltflächentext</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Benutzerdefiniert</translation>
    </message>
</context>
<context>
    <name>EmptyList</name>
    <message>
        <source>Click Add or drop files here</source>
        <translation>Auf „Hinzufügen“ klicken oder Dateien hierher ziehen</translation>
    </message>
    <message>
        <source>Video and audio files</source>
        <translation>Video- und Audiodateien</translation>
    </message>
</context>
<context>
    <name>FileInfo</name>
    <message>
        <source>File Name:</source>
        <translation>Dateiname:</translation>
    </message>
    <message>
        <source>Duration:</source>
        <translation>Dauer:</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>Resloution:</source>
        <translation>Auflösung:</translation>
    </message>
    <message>
        <source>Bit Rate:</source>
        <translation>Bitrate:</translation>
    </message>
    <message>
        <source>Frame Rate:</source>
        <translation>Bildrate:</translation>
    </message>
    <message>
        <source>Total Frame:</source>
        <translation>Bilder gesamt:</translation>
    </message>
    <message>
        <source>Sample Rate:</source>
        <translation>Abtastrate:</translation>
    </message>
    <message>
        <source>Channel:</source>
        <translation>Kanäle:</translation>
    </message>
</context>
<context>
    <name>FileList</name>
    <message>
        <source>Source</source>
        <translation>Quelle</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Trimmed Length</source>
        <translation>Gekürzte Länge</translation>
    </message>
    <message>
        <source>Destination File</source>
        <translation>Zieldatei</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Cannot be used: %1</source>
        <translation>Nicht verwendbar: %1</translation>
    </message>
    <message>
        <source>%1 cannot be ticked: %2.</source>
        <translation>%1 kann nicht angehakt werden: %2.</translation>
    </message>
</context>
<context>
    <name>LoudnessProgress</name>
    <message>
        <source>Measuring the loudness of the files...</source>
        <translation>Die Lautheit der Dateien wird gemessen …</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Even loudness</source>
        <translation>Gleiche Lautheit</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Trim</source>
        <translation>Kürzen</translation>
    </message>
    <message>
        <source>Water Mark</source>
        <translation>Wasserzeichen</translation>
    </message>
    <message>
        <source>Join without re-encoding</source>
        <translation>Ohne Neukodierung zusammenfügen</translation>
    </message>
    <message>
        <source>Don&apos;t ask again</source>
        <translation>Nicht mehr fragen</translation>
    </message>
    <message>
        <source>An unexpected error occurred.</source>
        <translation>Ein unerwarteter Fehler ist aufgetreten.</translation>
    </message>
    <message>
        <source>The ticked files have the same video and sound formats, so they can be joined without re-encoding: much faster, and with nothing of their quality lost. The output then keeps the files&apos; own picture size, frame rate and sound settings instead of the profile&apos;s.</source>
        <translation>Die angehakten Dateien haben dieselben Video- und Tonformate und lassen sich daher ohne Neukodierung zusammenfügen: viel schneller und ohne jeden Qualitätsverlust. Die Ausgabe behält dann Bildgröße, Bildrate und Toneinstellungen der Dateien statt derer des Profils.</translation>
    </message>
    <message>
        <source>Join them without re-encoding?</source>
        <translation>Ohne Neukodierung zusammenfügen?</translation>
    </message>
    <message>
        <source>Join anyway?</source>
        <translation>Trotzdem zusammenfügen?</translation>
    </message>
    <message>
        <source>Please select a file by clicking the check box!</source>
        <translation>Bitte wählen Sie eine Datei aus, indem Sie ihr Kontrollkästchen anklicken!</translation>
    </message>
    <message>
        <source>The file cannot be read any more:</source>
        <translation>Die Datei kann nicht mehr gelesen werden:</translation>
    </message>
    <message>
        <source>Put it back or remove it from the list, then press Start again.</source>
        <translation>Stellen Sie sie wieder her oder entfernen Sie sie aus der Liste und klicken Sie dann erneut auf „Start“.</translation>
    </message>
    <message>
        <source>Cannot write to the output folder:</source>
        <translation>In den Ausgabeordner kann nicht geschrieben werden:</translation>
    </message>
    <message>
        <source>Choose another output folder, then press Start again.</source>
        <translation>Wählen Sie einen anderen Ausgabeordner und klicken Sie dann erneut auf „Start“.</translation>
    </message>
    <message>
        <source>Error output Video Size.Use the default size 320x240?</source>
        <translation>Ungültige Bildgröße der Ausgabe. Die Standardgröße 320x240 verwenden?</translation>
    </message>
    <message>
        <source>The conversion failed:</source>
        <translation>Die Umwandlung ist fehlgeschlagen:</translation>
    </message>
    <message>
        <source>The output was written, but some of the input could not be used:</source>
        <translation>Die Ausgabe wurde geschrieben, aber ein Teil der Eingabe konnte nicht verwendet werden:</translation>
    </message>
    <message>
        <source>A watermark item could not be drawn; the frames it belongs on were written unchanged:</source>
        <translation>Ein Wasserzeichen-Element konnte nicht gezeichnet werden; die Bilder, zu denen es gehört, wurden unverändert geschrieben:</translation>
    </message>
    <message>
        <source>Do you really want to exit?</source>
        <translation>Möchten Sie das Programm wirklich beenden?</translation>
    </message>
    <message>
        <source>This file could not be added:</source>
        <translation>Diese Datei konnte nicht hinzugefügt werden:</translation>
    </message>
    <message>
        <source>These files could not be added:</source>
        <translation>Diese Dateien konnten nicht hinzugefügt werden:</translation>
    </message>
    <message>
        <source>Please enter numerical.</source>
        <translation>Bitte geben Sie eine Zahl ein.</translation>
    </message>
    <message>
        <source>The start of the trim must come before the end of the file.</source>
        <translation>Der Anfang des gekürzten Bereichs muss vor dem Ende der Datei liegen.</translation>
    </message>
    <message>
        <source>The end of the trim must come after its start.</source>
        <translation>Das Ende des gekürzten Bereichs muss nach seinem Anfang liegen.</translation>
    </message>
</context>
<context>
    <name>PlayerControls</name>
    <message>
        <source>Sound</source>
        <translation>Ton einschalten</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Stumm schalten</translation>
    </message>
</context>
<context>
    <name>tarnwick::TFormatListBox</name>
    <message>
        <source>No profile matches</source>
        <translation>Kein passendes Profil</translation>
    </message>
</context>
<context>
    <name>tarnwick::TFormatPicker</name>
    <message>
        <source>Filter: %1   (%2 of %3 profiles)</source>
        <translation>Filter: %1   (%2 von %3 Profilen)</translation>
    </message>
</context>
<context>
    <name>tarnwick::TMainPreview</name>
    <message>
        <source>Previous</source>
        <translation>Vorherige Datei</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Nächste Datei</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Schnappschuss</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Stumm schalten</translation>
    </message>
</context>
<context>
    <name>tarnwick::TfmDirectory</name>
    <message>
        <source>Browse</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>Please select an output directory:</source>
        <translation>Bitte wählen Sie einen Ausgabeordner:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>tarnwick::TfrmAbout</name>
    <message>
        <source>About</source>
        <translation>Über Tarnwick</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>tarnwick::TfrmCover</name>
    <message>
        <source>video joiner &amp; converter</source>
        <translation>Videos zusammenfügen &amp; umwandeln</translation>
    </message>
</context>
<context>
    <name>tarnwick::TfrmCrop</name>
    <message>
        <source>Crop</source>
        <translation>Zuschneiden</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Stumm schalten</translation>
    </message>
    <message>
        <source>Effect</source>
        <translation>Effekt</translation>
    </message>
    <message>
        <source>&amp;Default</source>
        <translation>&amp;Standard</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Up:</source>
        <translation>Oben:</translation>
    </message>
    <message>
        <source>Left:</source>
        <translation>Links:</translation>
    </message>
    <message>
        <source>Right:</source>
        <translation>Rechts:</translation>
    </message>
    <message>
        <source>Down:</source>
        <translation>Unten:</translation>
    </message>
    <message>
        <source>Zoom:</source>
        <translation>Zoom:</translation>
    </message>
    <message>
        <source>Brightness:</source>
        <translation>Helligkeit:</translation>
    </message>
    <message>
        <source>Contrast:</source>
        <translation>Kontrast:</translation>
    </message>
    <message>
        <source>Saturation:</source>
        <translation>Sättigung:</translation>
    </message>
    <message>
        <source>Exposure:</source>
        <translation>Belichtung:</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Letterbox</source>
        <translation>Letterbox</translation>
    </message>
    <message>
        <source>Pan and Scan</source>
        <translation>Pan &amp; Scan</translation>
    </message>
</context>
<context>
    <name>tarnwick::TfrmFileInfo</name>
    <message>
        <source>File infomation</source>
        <translation>Dateiinformationen</translation>
    </message>
    <message>
        <source>Video </source>
        <translation>Video </translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>%1 Second</source>
        <translation>%1 Sekunden</translation>
    </message>
</context>
<context>
    <name>tarnwick::TfrmMain</name>
    <message>
        <source>Minimize</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Preference</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Webseite</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Starten</translation>
    </message>
    <message>
        <source>Se&amp;ttings</source>
        <translation>E&amp;instellungen</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Crop</source>
        <translation>&amp;Zuschneiden</translation>
    </message>
    <message>
        <source>&amp;Trim</source>
        <translation>&amp;Kürzen</translation>
    </message>
    <message>
        <source>&amp;Video Effect &amp;&amp; Water Mark</source>
        <translation>&amp;Videoeffekt &amp;&amp; Wasserzeichen</translation>
    </message>
    <message>
        <source>Reset &amp;edits</source>
        <translation>Bearbeitungen zu&amp;rücksetzen</translation>
    </message>
    <message>
        <source>Video &amp;Infomation</source>
        <translation>Video&amp;informationen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Support and Contact</source>
        <translation>&amp;Support und Kontakt</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Über Tarnwick</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Output Format:</source>
        <translation>Ausgabeformat:</translation>
    </message>
    <message>
        <source>Output Directory:</source>
        <translation>Ausgabeordner:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Transition to &amp;next</source>
        <translation>Übergang zur &amp;nächsten Datei</translation>
    </message>
    <message>
        <source>As in the &amp;preferences</source>
        <translation>Wie in den &amp;Optionen</translation>
    </message>
    <message>
        <source>&amp;None</source>
        <translation>&amp;Keiner</translation>
    </message>
    <message>
        <source>&amp;Fade through black</source>
        <translation>&amp;Abblenden über Schwarz</translation>
    </message>
    <message>
        <source>&amp;Dissolve</source>
        <translation>Über&amp;blenden</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Adding files... %1 of %2</source>
        <translation>Dateien werden hinzugefügt … %1 von %2</translation>
    </message>
    <message>
        <source>The list of your last session could not be read: %1.
%2 is kept as it is until you change the list.</source>
        <translation>Die Liste Ihrer letzten Sitzung konnte nicht gelesen werden: %1.
%2 bleibt unverändert, bis Sie die Liste ändern.</translation>
    </message>
    <message>
        <source>&amp;Open List...</source>
        <translation>Liste ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>Save &amp;List...</source>
        <translation>Liste s&amp;peichern...</translation>
    </message>
    <message>
        <source>Tarnwick lists (*.tarnwick)</source>
        <translation>Tarnwick-Listen (*.tarnwick)</translation>
    </message>
    <message>
        <source>Save List</source>
        <translation>Liste speichern</translation>
    </message>
    <message>
        <source>Open List</source>
        <translation>Liste öffnen</translation>
    </message>
    <message>
        <source>The list could not be saved to %1: %2.</source>
        <translation>Die Liste konnte nicht in %1 gespeichert werden: %2.</translation>
    </message>
    <message>
        <source>The list has changes that are not saved in a list file.
Save them before another list is opened?</source>
        <translation>Die Liste hat Änderungen, die in keiner Listendatei gespeichert sind.
Vor dem Öffnen einer anderen Liste speichern?</translation>
    </message>
    <message>
        <source>%1 could not be opened: %2.</source>
        <translation>%1 konnte nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>Some entries of %1 were left out:%2</source>
        <translation>Einige Einträge von %1 wurden ausgelassen:%2</translation>
    </message>
    <message>
        <source>The list has changes that are not saved in a list file.
Save them before the list is cleared?</source>
        <translation>Die Liste hat Änderungen, die in keiner Listendatei gespeichert sind.
Vor dem Leeren der Liste speichern?</translation>
    </message>
    <message>
        <source>The list has changes that are not saved in %1.
Save them before exiting?</source>
        <translation>Die Liste hat Änderungen, die nicht in %1 gespeichert sind.
Vor dem Beenden speichern?</translation>
    </message>
    <message>
        <source>These files of the list cannot be used; they stay in it, greyed, and cannot be ticked:%1</source>
        <translation>Diese Dateien der Liste können nicht verwendet werden; sie bleiben ausgegraut in ihr und können nicht angehakt werden:%1</translation>
    </message>
</context>
<context>
    <name>tarnwick::TfrmPreference</name>
    <message>
        <source>Preference</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>Schnappschuss</translation>
    </message>
    <message>
        <source>&amp;Brows</source>
        <translation>&amp;Durchsuchen</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Small Size</source>
        <translation>Klein</translation>
    </message>
    <message>
        <source>Full Size</source>
        <translation>Volle Größe</translation>
    </message>
    <message>
        <source>Higher values give better pictures and larger files (1 to 100).</source>
        <translation>Höhere Werte ergeben bessere Bilder und größere Dateien (1 bis 100).</translation>
    </message>
    <message>
        <source>(The higher the value, the better the image quality.)</source>
        <translation>(Je höher der Wert, desto besser die Bildqualität.)</translation>
    </message>
    <message>
        <source>Snapshot folder:</source>
        <translation>Ordner für Schnappschüsse:</translation>
    </message>
    <message>
        <source>Snapshot size:</source>
        <translation>Größe der Schnappschüsse:</translation>
    </message>
    <message>
        <source>Snapshot format:</source>
        <translation>Format der Schnappschüsse:</translation>
    </message>
    <message>
        <source>Jpg Compression Quality:</source>
        <translation>JPG-Qualität:</translation>
    </message>
    <message>
        <source>Work priority</source>
        <translation>Priorität der Umwandlung</translation>
    </message>
    <message>
        <source>Idle</source>
        <translation>Leerlauf</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Lower</source>
        <translation>Niedriger</translation>
    </message>
    <message>
        <source>Lowest</source>
        <translation>Am niedrigsten</translation>
    </message>
    <message>
        <source>Joins</source>
        <translation>Zusammenfügen</translation>
    </message>
    <message>
        <source>Mark each joined file as a chapter</source>
        <translation>Jede zusammengefügte Datei als Kapitel markieren</translation>
    </message>
    <message>
        <source>Joined files get one chapter per file where the output&apos;s container carries chapters.</source>
        <translation>Zusammengefügte Dateien erhalten je ein Kapitel, wenn das Containerformat der Ausgabe Kapitel kennt.</translation>
    </message>
    <message>
        <source>Ask each time</source>
        <translation>Jedes Mal fragen</translation>
    </message>
    <message>
        <source>Always</source>
        <translation>Immer</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Files with the same video and sound formats and no edits can be joined without re-encoding.</source>
        <translation>Dateien mit denselben Video- und Tonformaten und ohne Bearbeitungen lassen sich ohne Neukodierung zusammenfügen.</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>-16 LUFS (phones, streaming)</source>
        <translation>-16 LUFS (Telefone, Streaming)</translation>
    </message>
    <message>
        <source>-14 LUFS (music services)</source>
        <translation>-14 LUFS (Musikdienste)</translation>
    </message>
    <message>
        <source>-23 LUFS (broadcast)</source>
        <translation>-23 LUFS (Rundfunk)</translation>
    </message>
    <message>
        <source>Each file&apos;s sound is measured and raised or lowered to the same loudness; peaks stay at or below -1 dBTP.</source>
        <translation>Der Ton jeder Datei wird gemessen und auf dieselbe Lautheit angehoben oder abgesenkt; Spitzen bleiben bei höchstens -1 dBTP.</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keiner</translation>
    </message>
    <message>
        <source>Fade through black</source>
        <translation>Abblenden über Schwarz</translation>
    </message>
    <message>
        <source>Dissolve</source>
        <translation>Überblenden</translation>
    </message>
    <message>
        <source>What happens where one file ends and the next begins; a file&apos;s own choice (&quot;Transition to next&quot; in the list&apos;s menu) comes first. A dissolve overlaps the two files, so the output is shorter.</source>
        <translation>Was geschieht, wo eine Datei endet und die nächste beginnt; die eigene Wahl einer Datei („Übergang zur nächsten Datei“ im Menü der Liste) hat Vorrang. Beim Überblenden überlappen sich die beiden Dateien, die Ausgabe wird also kürzer.</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Join without re-encoding when the files allow it:</source>
        <translation>Ohne Neukodierung zusammenfügen:</translation>
    </message>
    <message>
        <source>Even out the files&apos; loudness:</source>
        <translation>Lautheit der Dateien angleichen:</translation>
    </message>
    <message>
        <source>Transition between files:</source>
        <translation>Übergang zwischen Dateien:</translation>
    </message>
    <message>
        <source>&amp;Default</source>
        <translation>&amp;Standard</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>tarnwick::TfrmProgress</name>
    <message>
        <source>Converting</source>
        <translation>Umwandlung</translation>
    </message>
    <message>
        <source>Current Time:</source>
        <translation>Aktuelle Zeit:</translation>
    </message>
    <message>
        <source>Length:</source>
        <translation>Länge:</translation>
    </message>
    <message>
        <source>File Size:</source>
        <translation>Dateigröße:</translation>
    </message>
    <message>
        <source>Progress:</source>
        <translation>Fortschritt:</translation>
    </message>
    <message>
        <source>Time Remaining:</source>
        <translation>Restzeit:</translation>
    </message>
    <message>
        <source>Speed:</source>
        <translation>Tempo:</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>Datei:</translation>
    </message>
    <message>
        <source>Open the output folder after conversion</source>
        <translation>Ausgabeordner nach der Umwandlung öffnen</translation>
    </message>
    <message>
        <source>Shut down computer after conversion</source>
        <translation>Computer nach der Umwandlung herunterfahren</translation>
    </message>
    <message>
        <source>Save snapshot picture</source>
        <translation>Schnappschuss speichern</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>%1 Second</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>%1 kb</source>
        <translation>%1 kB</translation>
    </message>
    <message>
        <source>%1x real time</source>
        <translation>%1x Echtzeit</translation>
    </message>
</context>
<context>
    <name>tarnwick::TfrmSettings</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Output Format:</source>
        <translation>Ausgabeformat:</translation>
    </message>
    <message>
        <source>Video Options</source>
        <translation>Videooptionen</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>Letterbox</source>
        <translation>Letterbox</translation>
    </message>
    <message>
        <source>Pan and Scan</source>
        <translation>Pan &amp; Scan</translation>
    </message>
    <message>
        <source>Zoom:</source>
        <translation>Zoom:</translation>
    </message>
    <message>
        <source>Frame Size:</source>
        <translation>Bildgröße:</translation>
    </message>
    <message>
        <source>Encoder:</source>
        <translation>Encoder:</translation>
    </message>
    <message>
        <source>BitRate (Kbps):</source>
        <translation>Bitrate (kbit/s):</translation>
    </message>
    <message>
        <source>FrameRate (Fps):</source>
        <translation>Bildrate (fps):</translation>
    </message>
    <message>
        <source>Audio Options</source>
        <translation>Audiooptionen</translation>
    </message>
    <message>
        <source>SampleRate (Hz):</source>
        <translation>Abtastrate (Hz):</translation>
    </message>
    <message>
        <source>Channel:</source>
        <translation>Kanäle:</translation>
    </message>
    <message>
        <source>Volume:</source>
        <translation>Lautstärke:</translation>
    </message>
    <message>
        <source>Rate Control</source>
        <translation>Ratensteuerung</translation>
    </message>
    <message>
        <source>Hold:</source>
        <translation>Vorgabe:</translation>
    </message>
    <message>
        <source>Quality (CRF):</source>
        <translation>Qualität (CRF):</translation>
    </message>
    <message>
        <source>Size Limit (MB):</source>
        <translation>Größenlimit (MB):</translation>
    </message>
    <message>
        <source>&amp;Default</source>
        <translation>&amp;Standard</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>tarnwick::TfrmTrim</name>
    <message>
        <source>Trim</source>
        <translation>Kürzen</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Trim Start: </source>
        <translation>Anfang: </translation>
    </message>
    <message>
        <source>Trim End: </source>
        <translation>Ende: </translation>
    </message>
    <message>
        <source>&amp;Default</source>
        <translation>&amp;Standard</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>tarnwick::TfrmWaterMark</name>
    <message>
        <source>Water Mark</source>
        <translation>Wasserzeichen</translation>
    </message>
    <message>
        <source>Watermark</source>
        <translation>Bild für das Wasserzeichen</translation>
    </message>
    <message>
        <source>Picture files (*.png *.bmp *.jpg *.jpeg *.gif);;Bitmap files (*.bmp);;All files (*)</source>
        <translation>Bilddateien (*.png *.bmp *.jpg *.jpeg *.gif);;Bitmap-Dateien (*.bmp);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Add Text</source>
        <translation>Text hinzufügen</translation>
    </message>
    <message>
        <source>Add Image</source>
        <translation>Bild hinzufügen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Horizontal Position:</source>
        <translation>Waagerecht:</translation>
    </message>
    <message>
        <source>Vertical Position:</source>
        <translation>Senkrecht:</translation>
    </message>
    <message>
        <source>Transparency:</source>
        <translation>Transparenz:</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Set the period of time when a watermark will be <byte value="xd"/>
show in the video</source>
        <translation>Legen Sie fest, in welchem Zeitraum das
Wasserzeichen im Video zu sehen ist</translation>
    </message>
    <message>
        <source>Start time:</source>
        <translation>Anfang:</translation>
    </message>
    <message>
        <source>End Time:</source>
        <translation>Ende:</translation>
    </message>
    <message>
        <source>One second later</source>
        <translation>Eine Sekunde später</translation>
    </message>
    <message>
        <source>One second earlier</source>
        <translation>Eine Sekunde früher</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>Font:</source>
        <translation>Schrift:</translation>
    </message>
    <message>
        <source>Font Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Font Color:</source>
        <translation>Farbe:</translation>
    </message>
    <message>
        <source>Font Style:</source>
        <translation>Stil:</translation>
    </message>
    <message>
        <source>Bold</source>
        <translation>Fett</translation>
    </message>
    <message>
        <source>Italic</source>
        <translation>Kursiv</translation>
    </message>
    <message>
        <source>Underline</source>
        <translation>Unterstrichen</translation>
    </message>
    <message>
        <source>Strikeout</source>
        <translation>Durchgestrichen</translation>
    </message>
    <message>
        <source>Font background color</source>
        <translation>Hintergrundfarbe der Schrift</translation>
    </message>
    <message>
        <source>Background color</source>
        <translation>Hintergrundfarbe</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
</context>
</TS>
