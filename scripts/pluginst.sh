#!/usr/bin/env bash
# pluginst.inf of the Total Commander archives, sourced by package.sh (and by the test that reads
# the file with Windows' ini readers): write_pluginst FILE TYPE MODULE ROLE, with $version set.
#
# The file is UTF-8 with its byte-order mark, and its first line is a comment: the section, every
# key and the English description are plain ASCII on the lines after it, so a reader that takes
# the file as 8-bit text finds [plugininstall] and all of its keys (it sees the mark as part of
# the comment line); a reader that knows the mark (Wine's and, where it does, Total Commander's)
# reads every language's description as written. The docs' packaging notes say why.

description_lines() {  # ROLE (content|lister)
  if [ "$1" = content ]; then
    cat <<'EOF'
description=Corvina %VERSION%: file list columns for video, audio and image files (duration, resolution, codecs, languages, tags), computed from MediaInfo by formulas and scripts in Corvina.xml. Needs MediaInfo.dll; install the lister archive into the same folder for the viewer.
descriptiondeu=Corvina %VERSION%: Spalten der Dateiliste für Video-, Audio- und Bilddateien (Dauer, Auflösung, Codecs, Sprachen, Tags), aus MediaInfo berechnet mit Formeln und Skripten in Corvina.xml. Benötigt MediaInfo.dll.
descriptionfra=Corvina %VERSION% : colonnes de la liste de fichiers pour les fichiers vidéo, audio et image (durée, résolution, codecs, langues, tags), calculées depuis MediaInfo par des formules et scripts de Corvina.xml. Nécessite MediaInfo.dll.
descriptionrus=Corvina %VERSION%: столбцы списка файлов для видео-, аудиофайлов и изображений (длительность, разрешение, кодеки, языки, теги), вычисляемые из MediaInfo формулами и скриптами в Corvina.xml. Требуется MediaInfo.dll.
descriptionesp=Corvina %VERSION%: columnas de la lista de archivos para vídeo, audio e imagen (duración, resolución, códecs, idiomas, etiquetas), calculadas desde MediaInfo con fórmulas y scripts de Corvina.xml. Requiere MediaInfo.dll.
descriptionita=Corvina %VERSION%: colonne dell'elenco file per video, audio e immagini (durata, risoluzione, codec, lingue, tag), calcolate da MediaInfo con formule e script in Corvina.xml. Richiede MediaInfo.dll.
descriptionpol=Corvina %VERSION%: kolumny listy plików dla plików wideo, audio i obrazów (czas trwania, rozdzielczość, kodeki, języki, tagi), obliczane z MediaInfo formułami i skryptami z Corvina.xml. Wymaga MediaInfo.dll.
descriptionukr=Corvina %VERSION%: стовпці списку файлів для відео-, аудіофайлів і зображень (тривалість, роздільність, кодеки, мови, теги), обчислені з MediaInfo формулами та скриптами в Corvina.xml. Потрібна MediaInfo.dll.
descriptioncz=Corvina %VERSION%: sloupce seznamu souborů pro video, zvuk a obrázky (délka, rozlišení, kodeky, jazyky, štítky), počítané z MediaInfo vzorci a skripty v Corvina.xml. Vyžaduje MediaInfo.dll.
descriptiondut=Corvina %VERSION%: kolommen in de bestandslijst voor video-, audio- en afbeeldingsbestanden (duur, resolutie, codecs, talen, tags), berekend uit MediaInfo met formules en scripts in Corvina.xml. Vereist MediaInfo.dll.
descriptionhun=Corvina %VERSION%: fájllista-oszlopok videó-, hang- és képfájlokhoz (időtartam, felbontás, kodekek, nyelvek, címkék), a MediaInfo adataiból a Corvina.xml képleteivel és szkriptjeivel számolva. MediaInfo.dll szükséges.
descriptionptb=Corvina %VERSION%: colunas da lista de arquivos para vídeo, áudio e imagem (duração, resolução, codecs, idiomas, tags), calculadas a partir do MediaInfo por fórmulas e scripts em Corvina.xml. Requer MediaInfo.dll.
descriptionchn=Corvina %VERSION%：为视频、音频和图像文件提供文件列表列（时长、分辨率、编解码器、语言、标签），由 Corvina.xml 中的公式和脚本根据 MediaInfo 计算。需要 MediaInfo.dll。
descriptionjpn=Corvina %VERSION%: 動画・音声・画像ファイルのファイル一覧の列（再生時間、解像度、コーデック、言語、タグ）を、Corvina.xml の式とスクリプトで MediaInfo から計算します。MediaInfo.dll が必要です。
descriptioncht=Corvina %VERSION%：為視訊、音訊和圖片檔案提供檔案清單欄位（長度、解析度、編解碼器、語言、標籤），由 Corvina.xml 中的公式和指令碼根據 MediaInfo 計算。需要 MediaInfo.dll。
descriptionpor=Corvina %VERSION%: colunas da lista de ficheiros para vídeo, áudio e imagem (duração, resolução, codecs, idiomas, etiquetas), calculadas a partir do MediaInfo por fórmulas e scripts em Corvina.xml. Requer MediaInfo.dll.
descriptionsk=Corvina %VERSION%: stĺpce zoznamu súborov pre video, zvuk a obrázky (dĺžka, rozlíšenie, kodeky, jazyky, štítky), počítané z MediaInfo vzorcami a skriptmi v Corvina.xml. Vyžaduje MediaInfo.dll.
descriptionswe=Corvina %VERSION%: kolumner i fillistan för video-, ljud- och bildfiler (längd, upplösning, kodekar, språk, taggar), beräknade ur MediaInfo med formler och skript i Corvina.xml. Kräver MediaInfo.dll.
descriptiontur=Corvina %VERSION%: video, ses ve görüntü dosyaları için dosya listesi sütunları (süre, çözünürlük, codec'ler, diller, etiketler); Corvina.xml içindeki formüller ve betiklerle MediaInfo'dan hesaplanır. MediaInfo.dll gerekir.
descriptionkor=Corvina %VERSION%: 비디오, 오디오, 이미지 파일의 파일 목록 열(재생 시간, 해상도, 코덱, 언어, 태그)을 Corvina.xml의 수식과 스크립트로 MediaInfo에서 계산합니다. MediaInfo.dll이 필요합니다.
descriptiondan=Corvina %VERSION%: kolonner i fillisten for video-, lyd- og billedfiler (varighed, opløsning, codecs, sprog, tags), beregnet ud fra MediaInfo med formler og scripts i Corvina.xml. Kræver MediaInfo.dll.
descriptionfin=Corvina %VERSION%: tiedostoluettelon sarakkeet video-, ääni- ja kuvatiedostoille (kesto, tarkkuus, koodekit, kielet, tunnisteet), laskettuna MediaInfosta Corvina.xml-tiedoston kaavoilla ja komentosarjoilla. Vaatii MediaInfo.dll-tiedoston.
descriptiongre=Corvina %VERSION%: στήλες της λίστας αρχείων για αρχεία βίντεο, ήχου και εικόνας (διάρκεια, ανάλυση, codec, γλώσσες, ετικέτες), υπολογισμένες από το MediaInfo με τύπους και σενάρια του Corvina.xml. Απαιτεί το MediaInfo.dll.
descriptionrom=Corvina %VERSION%: coloane ale listei de fișiere pentru fișiere video, audio și imagine (durată, rezoluție, codecuri, limbi, etichete), calculate din MediaInfo cu formulele și scripturile din Corvina.xml. Necesită MediaInfo.dll.
descriptionsrb=Corvina %VERSION%: колоне списка датотека за видео, звучне и сликовне датотеке (трајање, резолуција, кодеци, језици, ознаке), израчунате из програма MediaInfo формулама и скриптама из Corvina.xml. Потребан је MediaInfo.dll.
EOF
  else
    cat <<'EOF'
description=Corvina %VERSION%: the viewer's report of a media file's properties (F3, Ctrl+Q), with views, cover art, copy and search, configured in Corvina.xml. Needs MediaInfo.dll; install the content archive into the same folder for the columns.
descriptiondeu=Corvina %VERSION%: Bericht über die Eigenschaften einer Mediendatei im Lister (F3, Strg+Q), mit Ansichten, Cover, Kopieren und Suchen, eingestellt in Corvina.xml. Benötigt MediaInfo.dll.
descriptionfra=Corvina %VERSION% : rapport des propriétés d'un fichier multimédia dans la visionneuse (F3, Ctrl+Q), avec vues, pochette, copie et recherche, réglé dans Corvina.xml. Nécessite MediaInfo.dll.
descriptionrus=Corvina %VERSION%: отчёт о свойствах медиафайла в просмотрщике (F3, Ctrl+Q) с режимами, обложкой, копированием и поиском, настраивается в Corvina.xml. Требуется MediaInfo.dll.
descriptionesp=Corvina %VERSION%: informe de las propiedades de un archivo multimedia en el visor (F3, Ctrl+Q), con vistas, carátula, copia y búsqueda, configurado en Corvina.xml. Requiere MediaInfo.dll.
descriptionita=Corvina %VERSION%: resoconto delle proprietà di un file multimediale nel visualizzatore (F3, Ctrl+Q), con viste, copertina, copia e ricerca, configurato in Corvina.xml. Richiede MediaInfo.dll.
descriptionpol=Corvina %VERSION%: raport właściwości pliku multimedialnego w podglądzie (F3, Ctrl+Q), z widokami, okładką, kopiowaniem i wyszukiwaniem, ustawiany w Corvina.xml. Wymaga MediaInfo.dll.
descriptionukr=Corvina %VERSION%: звіт про властивості медіафайлу в переглядачі (F3, Ctrl+Q) з режимами, обкладинкою, копіюванням і пошуком, налаштовується в Corvina.xml. Потрібна MediaInfo.dll.
descriptioncz=Corvina %VERSION%: přehled vlastností multimediálního souboru v prohlížeči (F3, Ctrl+Q) se zobrazeními, obalem, kopírováním a hledáním, nastavený v Corvina.xml. Vyžaduje MediaInfo.dll.
descriptiondut=Corvina %VERSION%: rapport van de eigenschappen van een mediabestand in de viewer (F3, Ctrl+Q), met weergaven, hoes, kopiëren en zoeken, ingesteld in Corvina.xml. Vereist MediaInfo.dll.
descriptionhun=Corvina %VERSION%: egy médiafájl tulajdonságainak jelentése a nézőkében (F3, Ctrl+Q) nézetekkel, borítóképpel, másolással és kereséssel, a Corvina.xml szerint. MediaInfo.dll szükséges.
descriptionptb=Corvina %VERSION%: relatório das propriedades de um arquivo de mídia no visualizador (F3, Ctrl+Q), com exibições, capa, cópia e busca, configurado em Corvina.xml. Requer MediaInfo.dll.
descriptionchn=Corvina %VERSION%：在查看器中显示媒体文件属性的报告（F3、Ctrl+Q），带视图、封面、复制和搜索，在 Corvina.xml 中配置。需要 MediaInfo.dll。
descriptionjpn=Corvina %VERSION%: ビューアーでメディアファイルのプロパティをレポート表示します（F3、Ctrl+Q）。表示モード、カバー画像、コピー、検索付きで、Corvina.xml で設定します。MediaInfo.dll が必要です。
descriptioncht=Corvina %VERSION%：在檢視器中顯示媒體檔案屬性的報告（F3、Ctrl+Q），具備檢視、封面、複製和搜尋，在 Corvina.xml 中設定。需要 MediaInfo.dll。
descriptionpor=Corvina %VERSION%: relatório das propriedades de um ficheiro multimédia no visualizador (F3, Ctrl+Q), com vistas, capa, cópia e pesquisa, configurado em Corvina.xml. Requer MediaInfo.dll.
descriptionsk=Corvina %VERSION%: prehľad vlastností multimediálneho súboru v prehliadači (F3, Ctrl+Q) so zobrazeniami, obalom, kopírovaním a hľadaním, nastavuje sa v Corvina.xml. Vyžaduje MediaInfo.dll.
descriptionswe=Corvina %VERSION%: rapport över en mediefils egenskaper i visaren (F3, Ctrl+Q), med visningar, omslagsbild, kopiering och sökning, inställd i Corvina.xml. Kräver MediaInfo.dll.
descriptiontur=Corvina %VERSION%: görüntüleyicide bir medya dosyasının özelliklerinin raporu (F3, Ctrl+Q); görünümler, kapak resmi, kopyalama ve arama ile, Corvina.xml içinde ayarlanır. MediaInfo.dll gerekir.
descriptionkor=Corvina %VERSION%: 뷰어에서 미디어 파일의 속성을 보여 주는 보고서(F3, Ctrl+Q)로 보기, 표지, 복사, 검색을 지원하며 Corvina.xml에서 설정합니다. MediaInfo.dll이 필요합니다.
descriptiondan=Corvina %VERSION%: rapport over en mediefils egenskaber i fremviseren (F3, Ctrl+Q), med visninger, omslag, kopiering og søgning, indstillet i Corvina.xml. Kræver MediaInfo.dll.
descriptionfin=Corvina %VERSION%: mediatiedoston ominaisuuksien raportti katseluohjelmassa (F3, Ctrl+Q): näkymät, kansikuva, kopiointi ja haku, asetukset tiedostossa Corvina.xml. Vaatii MediaInfo.dll-tiedoston.
descriptiongre=Corvina %VERSION%: αναφορά των ιδιοτήτων ενός αρχείου πολυμέσων στο πρόγραμμα προβολής (F3, Ctrl+Q), με προβολές, εξώφυλλο, αντιγραφή και αναζήτηση, ρυθμίζεται στο Corvina.xml. Απαιτεί το MediaInfo.dll.
descriptionrom=Corvina %VERSION%: raportul proprietăților unui fișier media în vizualizator (F3, Ctrl+Q), cu vizualizări, copertă, copiere și căutare, configurat în Corvina.xml. Necesită MediaInfo.dll.
descriptionsrb=Corvina %VERSION%: извештај о својствима медијске датотеке у прегледачу (F3, Ctrl+Q), са приказима, омотом, копирањем и претрагом, подешава се у Corvina.xml. Потребан је MediaInfo.dll.
EOF
  fi
}

write_pluginst() {  # FILE TYPE MODULE ROLE
  : "${version:?write_pluginst needs the version}"
  {
    printf '\xEF\xBB\xBF; Corvina %s: Total Commander installs this archive with its plugin installer\n' "$version"
    printf '[plugininstall]\n'
    description_lines "$4" | sed -e "s/%VERSION%/$version/"
    printf 'type=%s\nfile=%s\ndefaultdir=..\\Corvina\nversion=%s\n' "$2" "$3" "$version"
  } | sed 's/$/\r/' >"$1"
}
