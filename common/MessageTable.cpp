/*
 * Maps each message number to its fixed text through a lookup array built at compile time. The
 * sparse list kTexts pairs numbers with string literals, and two static_asserts require its
 * numbers to rise strictly, stay within 1..MessageTable::kCount and end at kCount, so a
 * misordered, duplicate or out-of-range entry stops the build. MakeTable spreads that list into an
 * array indexed directly by number. MessageTable::Text reads the array after a range check, and
 * GetMessageText copies the result into an owned string. No state is written at run time.
 */
#include "common/MessageTable.h"

#include <array>
#include <iterator>

namespace orvane {
namespace {

// One entry of the sparse source list; the gaps between numbers are allowed, but the order and
// uniqueness of numbers are enforced by NumbersAscendInRange.
struct NumberedText {
  // Position of the text in kTable; it must lie in 1..MessageTable::kCount and exceed the number
  // of the entry before it.
  int number;
  // Views a string literal, so the characters have static storage and every view handed out from
  // it stays valid for the whole run.
  std::string_view text;
};

// Numbers that do not appear hold the empty text. "\r" is a line break in a message box.
constexpr NumberedText kTexts[] = {
    {1, "Orvane"},
    {2, "Questo tipo di file non \xE8 supportato."},
    {3, "Si \xE8 verificato un errore durante l'apertura di Microsoft Power Point."},
    {4, "Impossibile aprire il file."},
    {5, "Presentazione di PowerPoint"},
    {6, "Si \xE8 verificato un errore durante l'apertura del file."},
    {7, "Impossibile leggere il contenuto del file."},
    {8, "Si \xE8 verificato un errore durante l'apertura di Microsoft Word."},
    {9, "File non trovato."},
    {10, "Impossibile trovare \"%s\"."},
    {11, "Testo non trovato"},
    {12, "Il testo \xE8 stato cambiato.\r\rSalvare i cambiamenti ?"},
    {13, "Attenzione"},
    {14, "Documento di testo"},
    {15, "Avvia lettura (Ctrl+P)"},
    {16, "Leggi"},
    {17, "Pausa (Ctrl+D)"},
    {18, "Pausa"},
    {19, "Interrompi lettura (Ctrl+S)"},
    {20, "Stop"},
    {21, "Apri file di testo (Ctrl+B)"},
    {22, "Salva in formato testo (Ctrl+E)"},
    {23, "Stampa (Ctrl+G)"},
    {24, "Cerca (Ctrl+F)"},
    {25, "Taglia (Ctrl+X)"},
    {26, "Copia (Ctrl+C)"},
    {27, "Incolla (Ctrl+V)"},
    {28, "Annulla (Ctrl+Z)"},
    {29, "Seleziona tutto (Ctrl+A)"},
    {30, "Imposta carattere"},
    {31, "Provare ad estrarre dal file il testo leggibile ?"},
    {32, "Il file selezionato non contiene testo leggibile."},
    {33, "Apertura in corso ..."},
    {34, "Apertura documento:"},
    {35, "Annulla"},
    {36, "Lettura documento - %s"},
    {37, "Pagina %d di %d"},
    {38, "Paragrafo successivo"},
    {39, "Avanti"},
    {40, "Paragrafo precedente"},
    {41, "Indietro"},
    {42, "https://www.brenwick.it/"},
    {43, "https://www.orvane.it/"},
    {44, "info@orvane.it"},
    {46, "Si \xE8 verificato un errore durante l'apertura della pagina"},
    {47, "Titolo: "},
    {48, "Pagina precedente"},
    {49, "Pagina successiva"},
    {50, "Si \xE8 verificato un errore durante l'apertura della pagina."},
    {51, "Si \xE8 verificato un errore, impossibile stampare."},
    {52, "La pagina non contiene testo leggibile."},
    {53, "Browser Vocale"},
    {54, "Stampa"},
    {55, "Aggiorna"},
    {56, "Termina"},
    {57, "Pagina iniziale"},
    {58, "Indirizzo:"},
    {59, "Pagina con pi\xF9 frames, leggi frame numero:"},
    {60, "Leggi con Orvane"},
    {61, "Permette di leggere il file selezionato con Orvane"},
    {62, "Si \xE8 verificato un errore durante l'apertura del file."},
    {63, "Provare a riaprire il file dopo aver riavviato Orvane."},
    {64, "Il file (.OPF) di definizione dell'Open eBook non \xE8 valido."},
    {65, "Nel file (.OPF) di definizione dell'Open eBook manca la sezione \"Manifest\"."},
    {66, "Nel file (.OPF) di definizione dell'Open eBook manca la sezione \"Spine\"."},
    {67, "Autore: "},
    {68, "Casa Editrice: "},
    {69, "Descrizione: "},
    {70, "Impossibile aprire la libreria Orvane1.dll"},
    {71, "Installazione in corso ..."},
    {72, "Installazione in corso, attendere ..."},
    {73, "&S\xEC"},
    {74, "&No"},
    {75, "Non mostrare pi\xF9 questa scheda"},
    {83, "OK"},
    {88, "PASSO 1 DI 3\r\rInstallazione del motore di sintesi vocale espeak-ng.\r"
         "Per procedere fare clic su \"OK\", per escludere questa installazione fare clic "
         "su \"Annulla\"."},
    {89, "Motore di sintesi vocale espeak-ng"},
    {90, "PASSO 2 DI 3\r\rInstallazione del controllo del volume del desktop (pavucontrol).\r"
         "Per procedere fare clic su \"OK\", per escludere questa installazione fare clic "
         "su \"Annulla\"."},
    {91, "Controllo del volume del desktop"},
    {92, "PASSO 3 DI 3\r\rInstallazione delle voci di espeak-ng, con la voce italiana.\r"
         "Per procedere fare clic su \"OK\", per escludere questa installazione fare clic "
         "su \"Annulla\"."},
    {93, "Installazione voci"},
    {94, "Installazione conclusa correttamente.\rFare clic su \"OK\" per riavviare Orvane."},
    {95, "Installazione conclusa"},
    {96, "Installazione incompleta."},
    {97, "lingua locale"},
    {98, "Nel sistema non sono state rilevate voci in %s. Vuoi procedere con l'installazione "
         "di %d nuove voci ?"},
    {99, "La voce selezionata non risulta totalmente compatibile con Orvane.\r"
         "Durante il suo utilizzo potrebbero presentarsi malfunzionamenti."},
    {100, "Dal sito %s \xE8 possibile scaricare nuove voci.\rVuoi aprire il sito web %s ?"},
    {101, "Il motore di sintesi vocale espeak-ng non ha impostazioni proprie.\r"
         "La velocit\xE0 si regola con la barra \"Velocit\xE0\"; il volume della voce con il pulsante "
         "\"Regolazione volumi\" o nelle impostazioni audio del desktop.\r"
         "Le voci di espeak-ng si installano dal menu \"Impostazioni\" > \"Reinstalla le voci in "
         "italiano\"."},
    {102, " Voce "},
    {103, " Voce - Impostazioni "},
    {104, " Nuovo documento di testo "},
    {105, " Regolazione volumi "},
    {106, " Apri altri tipi di documento "},
    {107, " Browser Vocale "},
    {108, " Impostazioni "},
    {109, "Volume generale"},
    {110, "Volume Wave"},
    {111, "Volume Voce"},
    {112, "Chiudi"},
    {113, "Impostazioni avanzate"},
    {114, "Velocit\xE0"},
    {115, "Min"},
    {116, "Max"},
    {117, "Scarica nuove voci"},
    {118, "&File"},
    {119, "&Apri altri tipi di documento"},
    {120, "&Nuovo documento di testo"},
    {121, "&Browser vocale"},
    {122, "&Impostazioni"},
    {123, "&Esci"},
    {124, "&Guida in linea"},
    {125, "&Sommario"},
    {126, "&Orvane Home Page"},
    {127, "Orvane &E-Mail"},
    {128, "&Brenwick Home Page"},
    {130, "File di testo (*.txt)|*.txt|Tutti i file (*.*)|*.*"},
    {131, "Tutti i file (*.*)|*.*|"
         "Mircosoft Word (*.doc; *.dot)|*.doc; *.dot|"
         "Pagina web (*.htm; *.html; *.shtml; *.asp; *.php; *.php3; *.dhtml)|*.htm; *.html; *.shtml; *.asp; *.php; *.php3; *.dhtml|"
         "Open eBook (*.opf)|*.opf|"
         "Documento PDF solo testo (*.pdf)|*.pdf|"
         "Documento di testo (*.txt)|*.txt|"
         "Microsoft Excel (*.xlw; *.xls)|*.xlw; *.xls|"
         "Microsoft Power Point (*.ppt; *.pps; *.pot; *.ppa)|*.ppt; *.pps; *.pot; ppa|"
         "Microsoft Write (*.wri)|*.wri|"
         "Rich Text Format (*.rtf)|*.rtf|"
         "Rubrica Outlook (*.olk)|*.olk|"
         "Rubrica personale (*.pab)|*.pab|"
         "Lotus 1,2,3 (*.wk1; *.wk3; *.wk4)|*.wk1; *.wk3; *.wk4|"
         "Contatti Schedule++ (*.scd)|*.scd|"
         "Presentazione Harvard Graphics (*.sh3)|*.sh3|"
         "Freelance per Windows (*.pre)|*.pre|"
         "Grafici Harvard Graphics (*.ch3)|*.ch3"},
    {132, "Impossibile scrivere nella cartella dei file temporanei.\r"
         "Assicurarsi di avere i permessi di lettura e scrittura."},
    {133, "Errore"},
    {134, "Impostazioni"},
    {135, "Guida in linea"},
    {136, "Annulla"},
    {137, "Applica"},
    {138, " Impostazioni generali "},
    {139, "Cartella predefinita dei file temporanei:"},
    {140, "Cambia ..."},
    {141, "Dimensione caratteri"},
    {142, " Browser Vocale "},
    {143, "Pagina iniziale:"},
    {144, "Apri Pop-Up e nuove finestre"},
    {145, " Pagine web "},
    {146, "Per decodificare il testo usa il browser integrato (Qt WebEngine)"},
    {147, "Usa il decodificatore di Orvane"},
    {148, " Voce \"Apri con\" del file manager "},
    {149, "Attiva l'opzione \"Leggi con Orvane\" sulla selezione dei file"},
    {150, "Selezionare la cartella"},
    {151, "Apri"},
    {152, ""},
    {153, "Sul sito %s sono disponibili pi\xF9 di 30 voci in pi\xF9 di 10 lingue."},
    {154, "Per installare una o pi\xF9 voci collegarsi al sito %s e seguire le indicazioni."},
    {155, "Vuoi chiudere Orvane e aprire il sito web %s ?"},
    {156, "Registratore"},
    {157, " Avvia registrazione "},
    {158, " Ferma registrazione "},
    {159, " Riproduci "},
    {160, " Impostazioni di riproduzione "},
    {161, " Durata della registrazione "},
    {162, "File "},
    {163, "Fare clic per cambiare il percorso e il nome del file di registrazione"},
    {164, "Indicare il nome del prossimo file da registrare"},
    {165, "File Wave (*.wav)|*.wav|File MP3 (*.mp3)|*.mp3|Tutti i file (*.*)|*.*"},
    {166, "L'estensione del file non \xE8 valida. E' possibile indicare nomi di file con estensione "
         ".wav o .mp3."},
    {167, "Impossibile esportare in formato MP3, non \xE8 stata trovata la libreria \"liblame_enc.so\" "
         "!\rPer installare la libreria aprire la scheda impostazioni del registratore.\r"
         "Aprire la scheda impostazioni ?"},
    {168, " Dimensione del file di registrazione "},
    {169, "Impossibile esportare in formato MP3, non \xE8 stata trovata la libreria \"liblame_enc.so\" "
         "!\rPer installare la libreria aprire la sezione \"Formato di registrazione\".\r"
         "Aprire la sezione \"Formato di registrazione\" ?"},
    {170, "Impostazioni di registrazione"},
    {171, " Dispositivo di registrazione "},
    {172, "Scheda audio"},
    {173, "Periferica"},
    {174, "Volume periferica: %s %%"},
    {175, "Per eseguire delle registrazioni senza interferenze si consiglia di non usare microfoni "
         "ma di usare la periferica wave che solitamente viene chiamata \"Mix Wave in uscita\" "
         "o \"Missaggio stereo\". E' importante anche la regolazione dei volumi."},
    {176, " Volumi wave o della periferica troppo alti potrebbero produrre distorsioni nella "
         "registrazione."},
    {177, " Formato di registrazione "},
    {178, "Formato di registrazione:"},
    {179, "Orvane non esporta direttamente in formato MP3 ma usa per la codifica la libreria "
         "\"LAME\", attraverso la libreria \"liblame_enc.so\" che si trova nella cartella del "
         "programma."},
    {180, " Per usare una libreria \"liblame_enc.so\" che si trova in un'altra cartella, tramite il "
         "pulsante \"Cerca liblame_enc.so\" sar\xE0 possibile specificarne la posizione."},
    {181, "Wave"},
    {182, "MP3"},
    {183, " Esportazione in formato MP3 "},
    {184, "Posizione nel disco di liblame_enc.so"},
    {185, "Bit Rate:"},
    {186, "Frequenza (in Hz):"},
    {187, "Canali:"},
    {188, "Cerca liblame_enc.so"},
    {189, "1 (Mono)"},
    {190, "2 (Stereo)"},
    {191, " Esportazione in formato Wave "},
    {192, "Formato:"},
    {193, "8 Bit"},
    {194, "16 Bit"},
    {195, " File di registrazione "},
    {196, "File di registrazione"},
    {197, "Dimensione massima del file di registrazione (non compresso):                      MB"},
    {198, "Cambia nome automaticamente ad ogni nuova registrazione"},
    {199, "Avvia la registrazione automaticamente all'avvio della lettura"},
    {200, "Termina la registrazione automaticamente al termine della lettura"},
    {201, "Metti in pausa la registrazione automaticamente quando la lettura \xE8 in pausa"},
    {202, "Cambia"},
    {203, "liblame_enc.so"},
    {204, "Ricerca la libreria \"liblame_enc.so\""},
    {205, "Libreria liblame_enc.so|liblame_enc.so|Tutti i file (*.*)|(*.*)"},
    {206, "La dimensione massima del file di registrazione non \xE8 valida. Il valore deve "
         "essere un numero intero maggiore di zero."},
    {207, "Si \xE8 verificato un errore durante l'inizializzazione della libreria liblame_enc.so\r"
         "E' probabile che sia stata scaricata una versione non compatibile con Orvane.\r"
         "Si consiglia di scaricare un'altra versione e di riprovare."},
    {208, "Per poter esportare in MP3 \xE8 necessario scaricare separatamente da internet "
         "il \"LAME MP3 Encoder\".\rDopo aver scaricato il file si dovr\xE0 decomprimerlo "
         "in una cartella del disco rigido.\rQuindi tramite il pulsante \"Cerca liblame_enc.so\" "
         "sar\xE0 possibile specificare la posizione in cui si \xE8 salvata la libreria."},
    {209, "Esportazione in corso"},
    {210, "Esportazione in formato MP3 in corso ..."},
    {211, "Interrompendo il processo il file andr\xE0 perso.\r"
         "Interrompere il processo di esportazione ?"},
    {212, "Formatta il testo"},
    {213, "Formattazione del testo per la lettura"},
    {214, "Formattazione in corso ..."},
    {215, "Interrompere il processo di formattazione ?"},
    {216, "Impostazioni &generali"},
    {217, "Impostazioni di &registrazione"},
    {218, "Reinstalla le &voci in italiano"},
    {219, "Verifica se \xE8 &disponibile una nuova versione"},
    {220, "Avviare l'installazione delle due voci in italiano ?"},
    {221, "All'apertura di un documento avvia la formattazione automatica"},
    {222, "Al momento non \xE8 disponibile una nuova versione."},
    {223, "Nessuna nuova versione"},
    {224, "https://www.orvane.it/vercheck.php"},
    {225, "Non \xE8 stata selezionata nessuna mail!"},
    {226, "Impossibile trovare Orvane.\rSi consiglia di rimuovere e reinstallare Orvane accedendo "
         "a Windows\rcome amministratore del computer."},
    {227, "La mail non contiene testo leggibile!"},
    {228, " Opzioni "},
    {229, " Posta (orvane-mail-host) "},
    {230, "Attiva l'opzione \"Leggi con Orvane\" all'interno del programma di posta orvane-mail-host"},
    {231, "Chiudi Orvane al termine della lettura"},
    {232, " chiocciola "},
    {233, " punto "},
    {234, ""},
    {235, "Portable Document Format (*.pdf)|*.pdf|Tutti i file (*.*)|*.*"},
    {236, " di "},
    {237, "Si \xE8 verificato un errore durante l'apertura del documento.\r"
         "Impossibile aprire il documento."},
    {238, "Fare clic su \"Trova successivo\" per ripetere la ricerca dall'inizio del documento."},
    {239, " Diminuisce lo zoom "},
    {240, " Inserire la percentuale dello zoom e premere il tasto invio. "},
    {241, " Aumenta lo zoom "},
    {242, " Adatta la larghezza della pagina alla larghezza dello schermo "},
    {243, " Adatta l'altezza della pagina all'altezza dello schermo  "},
    {244, " Visualizza su pagine singole scorrevoli "},
    {245, " Visualizza su pagine doppie scorrevoli "},
    {246, " Inserire il numero della pagina e premere il tasto invio. "},
    {247, "Inserimento password"},
    {248, "Il documento che si sta tentando di aprire \xE8 protetto da password."},
    {249, "Inserire la password:"},
    {250, " Elenco voci "},
    {251, " Apri documento PDF "},
    {252, "Apri documento &PDF"},
    {253, "Apri documento di &testo"},
    {254, " Apri documento di testo "},
    {255, "Documenti PDF"},
    {256, "Dimensione massima del file temporaneo delle immagini (MB):"},
    {257, "Dimensione massima del file temporaneo del testo (MB):"},
    {258, "Qualit\xE0 di visualizzazione: %s %%"},
    {259, "Prima della lettura ordina paragrafi (dall'alto verso il basso)"},
    {260, "Prima della lettura elimina il testo non visibile"},
    {261, "Lettura documento PDF - %s"},
    {262, "Sul sistema \xE8 stato rilevato il software \"%s\".\r"
         "Il software \"%s\" non \xE8 pienamente compatibile con Orvane.\r"
         "Se si dovessero presentare problemi disattivare l'esecuzione automatica del \r"
         "software \"%s\" o in alternativa rimuoverlo."},
    {263, "https://www.orvane.it/nuove_voci/"},
    {264, "Scarica nuove voci da Internet"},
    {265, "Scarica da Internet"},
    {266, "Impossibile trovare il file:\r%s\r"
         "Il file potrebbe essere stato spostato, rinominato o eliminato."},
    {267, "Impossibile salvare le impostazioni nel file:\r%s\r"
         "Controllare che il disco non sia pieno. Finch\xE9 il salvataggio non riesce, "
         "le modifiche alle impostazioni andranno perse alla chiusura del programma."},
    {268, "Il file \"%s\" esiste gi\xE0.\rSostituirlo?"},
    {269, "Impossibile avviare la registrazione.\r"
         "Controllare che la scheda audio e il server audio siano disponibili.\r%s"},
    {270, "Il documento \xE8 protetto con un tipo di crittografia non supportato.\r"
         "Impossibile aprire il documento."},
    {271, "Impossibile aprire:\r%s\rNessun programma del sistema \xE8 riuscito ad aprirlo."},
    {272, "%s: impossibile avviare il programma di installazione."},
    {273, "Alla frequenza di %s Hz il formato MP3 non consente un bit rate di %s kbit/s.\r"
         "Le registrazioni in MP3 useranno un bit rate di %s kbit/s."},
};

// Checked only at compile time through the static_assert below. One pass over the list validates
// both order and range, because a strictly rising sequence cannot hold a duplicate.
constexpr bool NumbersAscendInRange() {
  // Starting from 0 makes the first entry's number at least 1, so 0 and negative numbers are
  // rejected by the same comparison that checks order.
  int previous = 0;
  // Entries are visited in written order, so the check is about the order in the source list, not
  // just about which numbers occur.
  for (const NumberedText& t : kTexts) {
    // Each number must be greater than the one before and not above kCount. For example, two
    // entries both numbered 5 fail at the second (5 <= 5), and an entry numbered 274 fails the
    // range test while kCount is 273.
    if (t.number <= previous || t.number > MessageTable::kCount) return false;
    // Remembering the last accepted number is what lets a later entry that is equal or smaller be
    // caught.
    previous = t.number;
  }
  // Reached only when every entry passed, which is also what lets MakeTable write each slot at
  // most once.
  return true;
}
// A failing check breaks compilation instead of producing a table with an entry silently
// overwritten or written past its end. Adding a text therefore means inserting it in numeric order
// and, if it goes past the current last one, raising kCount to its number.
static_assert(NumbersAscendInRange(), "message numbers must ascend within 1..kCount");
// kCount names the last text, so that a number past it is known to hold nothing.
static_assert(std::size(kTexts) > 0 && std::end(kTexts)[-1].number == MessageTable::kCount,
              "kCount must be the number of the table's last text");

// Builds the lookup array so that Text finds a number by direct indexing instead of searching
// kTexts. Its size is kCount + 1 (274 slots) so that a number can serve as its own index without
// subtracting one.
constexpr std::array<std::string_view, MessageTable::kCount + 1> MakeTable() {
  // The empty braces value-initialise every slot to an empty string_view. That is how a number
  // absent from kTexts, such as 45, ends up holding the empty text.
  std::array<std::string_view, MessageTable::kCount + 1> table{};
  // Each entry lands at the index equal to its number, for example the entry numbered 10 goes to
  // table[10]. Because numbers are unique and in range, no slot is written twice and no write goes
  // past the array.
  for (const NumberedText& t : kTexts) table[t.number] = t.text;
  // Returned by value into a constexpr variable, so the whole array is computed by the compiler
  // and placed in the program image.
  return table;
}

// Being constexpr, kTable has no run-time initialisation step; any code that calls Text, even
// during another module's static initialisation, sees the finished table.
constexpr auto kTable = MakeTable();  // index 0 stays empty

}  // namespace

// Looks the number up in kTable. A number without its own entry and an entry whose text is written
// as "" both come back as an empty view, so callers cannot tell them apart.
std::string_view MessageTable::Text(int n) {
  // std::array's operator[] does no bounds checking, so this range test is what keeps out-of-range
  // numbers from reading outside kTable. For example, n = 0 and n = 274 both return the empty view
  // here without indexing.
  if (n < 1 || n > kCount) return {};
  // For n within 1..kCount the slot is either the entry's literal or the empty view that MakeTable
  // left in place.
  return kTable[n];
}

// Copies the viewed characters into a new std::string that the caller owns, so the result does not
// depend on the lifetime of the table; an empty view gives an empty string.
std::string GetMessageText(int n) { return std::string(MessageTable::Text(n)); }

}  // namespace orvane
